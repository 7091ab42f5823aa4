// Wrappers of the host's services for child processes.
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The host wants each block within one tile. This is the block itself, or else a copy that starts a tile.
class TiledBlock {
 public:
  // The block ends with the first empty string from `strings` on.
  TiledBlock(const char* block, const char* strings) : start_(block) {
    if (!block) return;
    while (*strings) strings += strlen(strings) + 1;
    if (uintptr_t(block) / HOST_TILE_SIZE == uintptr_t(strings) / HOST_TILE_SIZE) return;
    size_t size = strings + 1 - block;
    room_ = malloc(size + HOST_TILE_SIZE);
    failed_ = !room_;
    if (failed_) return;
    char* copy = reinterpret_cast<char*>(round_up(uintptr_t(room_), HOST_TILE_SIZE));
    start_ = static_cast<char*>(memcpy(copy, block, size));
  }
  TiledBlock(const TiledBlock&) = delete;
  ~TiledBlock() { free(room_); }

  bool failed() const { return failed_; }
  const char* start() const { return start_; }

 private:
  const char* start_;
  void* room_ = nullptr;
  bool failed_ = false;
};

}  // namespace

extern "C" HostError _SysCreateProcess(unsigned flags, const char* arguments, const char* environment,
                                       HostResultCodes* codes, const char* program) {
  TiledBlock tiled_arguments(arguments, arguments ? arguments + strlen(arguments) + 1 : nullptr);
  TiledBlock tiled_environment(environment, environment);
  if (tiled_arguments.failed() || tiled_environment.failed()) return HOST_ERROR_NO_MEMORY;
  char failed_name[1];
  return HostExecProgram(failed_name, sizeof failed_name, flags, tiled_arguments.start(),
                         tiled_environment.start(), codes, program);
}

extern "C" HostError _SysWaitProcess(unsigned action, HostResultCodes* codes, unsigned* ended, unsigned id) {
  return HostWaitChild(action, codes, ended, id);
}
