// The part of the ISO C++ library that the run-time itself needs. A class's virtual table goes where its
// destructor is.
#include <typeinfo>

#include "common/throw.h"

static_assert(sizeof(std::bad_exception) == 8);

std::exception::~exception() noexcept {}
std::bad_exception::~bad_exception() noexcept {}
std::bad_alloc::~bad_alloc() noexcept {}
std::bad_cast::~bad_cast() noexcept {}
std::bad_typeid::~bad_typeid() noexcept {}
std::__non_rtti_object::~__non_rtti_object() noexcept {}

const std::nothrow_t std::nothrow;

void std::_Nomemory() { throw_exception<bad_alloc>(2, "Q2_3std9bad_alloc:0,Q2_3std9exception:0"); }
void std::__ThrowBadTypeid() { throw_exception<bad_typeid>(2, "Q2_3std10bad_typeid:0,Q2_3std9exception:0"); }
