// Named kernel objects shared between the suite's processes: memory,
// mutexes and events, named by objectName (paths.h) so that two roots never
// share one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sys/api.h"

namespace sys {

// A named block of shared memory. The first process to open a name creates
// it zero-filled with the size it asks; later ones map the existing block
// (grown, zero-filled, when it is smaller than they ask, so that no access
// within their size faults). The last process to close it (or to end, even
// killed: processes are counted by id under a file lock) removes it.
class SYS_API SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // false when the block can be neither opened nor created, or not mapped.
    bool open(std::string_view name, std::size_t size);
    void close();

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool created() const { return created_; }  // this process made it

private:
    std::string name_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool created_ = false;
};

enum class WaitResult { Acquired, Abandoned, Timeout, Failed };

// A named mutex shared by processes. A holder that dies releases it: the
// next waiter gets it with WaitResult::Abandoned (and owns it). Not
// recursive.
class SYS_API NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool open(std::string_view name);
    // timeoutMs < 0 waits for ever.
    WaitResult lock(int timeoutMs = -1);
    bool unlock();
    bool isOpen() const { return block_.data() != nullptr; }

private:
    SharedMemory block_;
};

// A named event: set, reset, and waited for with a time-out; a manual-reset
// event stays set until reset, an automatic one lets one waiter through and
// resets itself. The kind and the initial state are those of the creator.
class SYS_API NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool open(std::string_view name, bool manualReset, bool initiallySet);
    bool set();
    bool reset();
    // true when the event was set within timeoutMs (< 0: for ever).
    bool wait(int timeoutMs);
    bool isOpen() const { return block_.data() != nullptr; }

private:
    SharedMemory block_;
};

}  // namespace sys
