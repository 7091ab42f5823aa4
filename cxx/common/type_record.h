// The array operations that every kind of type record has in its table. They are built on its other slots.
#pragma once

#include <typeinfo>

_QEL_OWN void* create_array(const extended_type_info& type, void* first, size_t count);
_QEL_OWN void* copy_array(const extended_type_info& type, void* to, const void* from, _QEL_SLOTS,
                          size_t count);
_QEL_OWN void* destroy_array(const extended_type_info& type, void* first, size_t count);
_QEL_OWN const char* linkage_name(const type_info& type);
