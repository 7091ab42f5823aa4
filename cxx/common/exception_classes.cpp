// The exception classes of the global namespace. A class's virtual table goes where its destructor is.
#include <typeinfo.h>

#include "common/throw.h"

static_assert(sizeof(bad_cast) == 12 && sizeof(bad_typeid) == 12);

exception::~exception() noexcept {}
logic_error::~logic_error() noexcept {}
bad_cast::~bad_cast() noexcept {}
bad_typeid::~bad_typeid() noexcept {}

extern "C" void __ThrowBadTypeid() {
  throw_exception<bad_typeid>(3, "10bad_typeid:0,11logic_error:0,9exception:0");
}
