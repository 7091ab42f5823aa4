// The handlers of _eh_add. _Exception walks the list without a lock, so a node that is taken out while any
// walk is under way is kept, with its link intact, until a later removal finds none.
#include <stdlib.h>

#include "core/anchor.h"
#include "core/exception.h"
#include "core/guard.h"
#include "core/local.h"
#include "core/lock.h"

namespace {

constexpr unsigned kGuardWord = 0x12345678;

// The two guard words enclose the fields that a walk uses. `next_retired` is a link of its own, so
// a retired node keeps the `next` that a walk may still need.
struct Node {
  unsigned front_guard;
  HostExceptionHandler* handler;
  Node* next;
  unsigned back_guard;
  Node* next_retired;
};

Node* newest;
Node* retired;
unsigned walks;

// A node with a damaged guard word counts as the end of the list, so neither its handler nor its
// link is used.
Node* follow(Node* const& link) {
  Node* node = __atomic_load_n(&link, __ATOMIC_SEQ_CST);
  return node && node->front_guard == kGuardWord && node->back_guard == kGuardWord ? node : nullptr;
}

void end_walk() { __atomic_sub_fetch(&walks, 1, __ATOMIC_SEQ_CST); }

// A handler may jump out of _eh_dispatch, past its end_walk. Without this the count would never
// return to zero and retired nodes would pile up.
int end_walk_on_jump(HostExceptionReport* report, HostExceptionRegistration*, HostContext*, void*) {
  if (report->flags & HOST_REPORT_UNWINDING) end_walk();
  return HOST_CONTINUE_SEARCH;
}

void retire(Node* node) {
  node->next_retired = retired;
  retired = node;
  // The node is already unlinked here, and a walk raises the count before it reads `newest`; at
  // zero, then, no walk can reach a retired node. A handler that removes itself sees at least 1,
  // and its node waits for a later removal.
  if (__atomic_load_n(&walks, __ATOMIC_SEQ_CST)) return;
  while ((node = retired)) {
    retired = node->next_retired;
    free(node);
  }
}

}  // namespace

bool _eh_dispatch(HostExceptionReport* report, HostExceptionRegistration* record, HostContext* context) {
  if (!__atomic_load_n(&newest, __ATOMIC_RELAXED)) return false;
  __atomic_add_fetch(&walks, 1, __ATOMIC_SEQ_CST);
  HandlerFrame frame(end_walk_on_jump);
  Node* node = follow(newest);
  while (node && node->handler(report, record, context, nullptr) != HOST_CONTINUE_EXECUTION)
    node = follow(node->next);
  end_walk();
  // Non-null only if a handler accepted. The node may be freed once the walk has ended, so the
  // pointer is tested but not followed.
  return node;
}

// Gives 0 when added, 1 when there is no room and -1 without the lock. A handler added twice is
// called twice.
extern "C" int _eh_add(HostExceptionHandler* handler) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_eh_add", 28);
  if (!lock) return -1;
  auto* node = static_cast<Node*>(allocate_for_good(sizeof(Node)));
  if (!node) return 1;
  *node = {kGuardWord, handler, newest, kGuardWord, nullptr};
  // Walks take no lock, so the node must be complete before this store makes it visible.
  __atomic_store_n(&newest, node, __ATOMIC_SEQ_CST);
  return 0;
}

// Takes out only the newest entry for the handler; gives 1 if there is none.
extern "C" int _eh_del(HostExceptionHandler* handler) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_eh_del", 65);
  if (!lock) return -1;
  for (Node** link = &newest; Node* node = follow(*link); link = &node->next) {
    if (node->handler != handler) continue;
    __atomic_store_n(link, node->next, __ATOMIC_SEQ_CST);
    retire(node);
    return 0;
  }
  return 1;
}
