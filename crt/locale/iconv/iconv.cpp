// Finding a converter: in each directory a module, then a table; and at last the pivot.
#include <ctype.h>
#include <qel/sys.h>

#include "locale/iconv/converter.h"
#include "locale/iconv/data_files.h"

namespace {

constexpr char kModuleFolder[] = "\\iconv\\", kTableFolder[] = "\\iconvTab\\", kModuleExtension[] = ".dll";

ConverterPath upper_cased_to_modifier(const char* name) {
  ConverterPath result(name);
  result.change_case(_toupptbl, strcspn(name, "@"));
  return result;
}

bool is_core(const ConverterObject* object) { return object && object->header.magic == LOADABLE_MAGIC; }

// Modules are never unloaded: their descriptors may live as long as the process.
ConverterObject* load_core(const char* path) {
  using WithExtension = BoundedText<kMaxConverterPath + sizeof kModuleExtension>;
  HostModule module;
  void* entry;
  if (!*path ||
      (_SysLoadModule(path, &module) && _SysLoadModule(WithExtension(path, kModuleExtension), &module)))
    return nullptr;
  if (_SysGetProcAddr(module, "instantiate", &entry)) return nullptr;
  void* result = reinterpret_cast<ConverterInstantiate*>(entry)();
  auto* core = static_cast<ConverterObject*>(result);
  if (!core || is_core(core)) return core;
  core = reinterpret_cast<ConverterFactory*>(result)(path);
  return is_core(core) && core->header.type == OBJECT_CONVERTER ? core : nullptr;
}

// A step of the search gives a converter; or null, to go on; or no_converter(), with errno set, to give up.
class Search {
 public:
  Search(const char* to, const char* from)
      : to_(upper_cased_to_modifier(to)), from_(upper_cased_to_modifier(from)) {}

  iconv_t run() {
    if (!to_.fits() || !from_.fits()) return fail(ERT_NAMELEN, no_converter());
    name_conversion();
    Directories directories(Directories::kThenDefault);
    for (Text directory; directories.next(directory);) {
      if (!ConverterPath(directory, kTableFolder, conversion_).fits())
        return fail(ERT_NAMELEN, no_converter());
      if (iconv_t result = try_module(directory) ?: try_table(directory)) return result;
    }
    if (refused_ || from_ucs2_ || is_ucs2_name(to_)) return fail(ERT_INVAL, no_converter());
    return open_pivot_converter(to_, from_);
  }

 private:
  using ConversionName = BoundedText<2 * kMaxConverterPath + 1>;

  void name_conversion() {
    modifier_ = to_ + strcspn(to_, "@");
    ConverterPath bare_to(Text{to_, size_t(modifier_ - to_)});
    from_ucs2_ = is_ucs2_name(from_);
    to_ucs2_ = is_ucs2_name(bare_to);
    const char* target = to_ucs2_ ? kUcs2 : bare_to.text();
    conversion_.append(from_ucs2_ ? kUcs2 : from_.text(), "_", target);
    // Lists know an alias as the target by no more letters than "UCS-2" has.
    list_key_.append(from_, "_", Text{to_, min(strlen(target), strlen(to_))});
  }

  iconv_t try_module(Text directory) {
    ConverterObject* core = load_core(ConverterPath(directory, kModuleFolder, conversion_))
                                ?: load_core(listed_file(directory, kModuleFolder, list_key_));
    if (!core) return nullptr;
    unsigned version = core->header.version;
    if (*modifier_ && (version < LOADABLE_VERSION || !(version & CONVERTER_TAKES_MODIFIER)))
      return fail(ERT_INVAL, no_converter());
    iconv_t converter = core->open(core, to_ucs2_ ? modifier_ : to_.text(), from_ucs2_ ? "" : from_.text());
    if (is_converter(converter)) return converter;
    refused_ = true;
    return nullptr;
  }

  iconv_t try_table(Text directory) {
    auto open = [](const char* path) { return *path ? fopen(path, "rb") : nullptr; };
    FILE* file = open(ConverterPath(directory, kTableFolder, conversion_))
                     ?: open(listed_file(directory, kTableFolder, list_key_));
    if (!file) return nullptr;
    iconv_t converter = read_table_converter(file);
    fclose(file);
    if (!is_converter(converter) || !*modifier_) return converter;
    iconv_close(converter);
    return fail(ERT_INVAL, no_converter());
  }

  const ConverterPath to_, from_;
  const char* modifier_;  // the end of the target's name, from its "@"
  bool to_ucs2_, from_ucs2_;
  ConversionName conversion_, list_key_;
  bool refused_ = false;  // by a module, which rules out the pivot
};

}  // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  // The names become part of a path, and often come from a document.
  if (!is_plain_name(to) || !is_plain_name(from)) return fail(ERT_INVAL, no_converter());
  int saved = errno;
  iconv_t converter = Search(to, from).run();
  if (is_converter(converter)) errno = saved;
  return converter;
}

extern "C" size_t iconv(iconv_t converter, char** input, size_t* input_left, char** output,
                        size_t* output_left) {
  if (!is_converter(converter)) return fail(ERT_BADHANDLE, kConversionFailed);
  int saved = errno;
  size_t count = converter->convert(converter, input, input_left, output, output_left);
  errno = count == kConversionFailed ? converter->error : saved;
  return count;
}

extern "C" int iconv_close(iconv_t converter) {
  if (!is_converter(converter)) return fail(ERT_BADHANDLE, -1);
  int saved = errno;
  int result = converter->close(converter);
  if (result != -1) errno = saved;
  return result;
}
