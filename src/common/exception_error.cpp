/*
 * Turns a caught exception into an Error: exhausted memory gets the caller's text, any other
 * exception its what() text.
 */
#include "common/exception_error.hpp"

#include <new>

namespace frameloft {

Error error_of_exception(std::exception_ptr caught, const char* out_of_memory)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::bad_alloc&) {
        return Error(out_of_memory);
    } catch (const std::exception& e) {
        return Error(e.what());
    } catch (...) {
        return Error("Unexpected failure");
    }
}

} // namespace frameloft
