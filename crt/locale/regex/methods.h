// The regular-expression methods of the C locale's collate object. They also serve loaded locales.
#pragma once

#include <qel/locale_objects.h>
#include <regex.h>

int c_regcomp(const CollateObject* collate, regex_t* regex, const char* pattern, int flags);
int c_regexec(const CollateObject* collate, const regex_t* regex, const char* subject, size_t count,
              regmatch_t* matches, int flags);
size_t c_regerror(const CollateObject*, int code, const regex_t*, char* buffer, size_t size);
void c_regfree(const CollateObject*, regex_t* regex);
