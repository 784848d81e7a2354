/* Loads each DLL named on its command line by its bare name, with the default
   search, which begins in the program's own folder: a program that does not
   restrict the search. Copied under a program's name beside the DLLs that a
   test plants there, it shows that such a load of a planted DLL leaves its
   mark. */
#include <windows.h>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        LoadLibraryA(argv[i]);
    return 0;
}
