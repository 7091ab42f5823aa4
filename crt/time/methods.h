// The methods of the C locale's TimeObject. They serve any object, and take every name and format from it.
#pragma once

#include <qel/locale_objects.h>
#include <time.h>

size_t __C_strftime(const TimeObject* names, const TodObject* zone, char* buffer, size_t size,
                    const char* format, const tm* time);
size_t __C_wcsftime(const TimeObject* names, const TodObject* zone, wchar_t* buffer, size_t size,
                    const wchar_t* format, const tm* time);
char* __C_strptime(const TimeObject* names, const char* text, const char* format, tm* time);
