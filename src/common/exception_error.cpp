#include "common/exception_error.hpp"

#include <new>

namespace frameloft {

Error error_of_exception(std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::bad_alloc&) {
        return Error("Not enough memory for the capture");
    } catch (const std::exception& e) {
        return Error(e.what());
    } catch (...) {
        return Error("Unexpected failure");
    }
}

} // namespace frameloft
