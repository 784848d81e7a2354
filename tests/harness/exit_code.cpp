// A program that ends with the exit code given, which may be one that Linux
// cannot keep whole:
//
//   exit_code.exe CODE
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const unsigned long code = std::strtoul(argv[1], nullptr, 0);
    std::printf("exit_code: ending with %lu\n", code);
    return static_cast<int>(code);
}
