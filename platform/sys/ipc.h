// Named kernel objects shared between the suite's processes: memory,
// mutexes and events, named by objectName (paths.h) so that two roots never
// share one. A mutex and an event live in blocks of their own kind, so a
// mutex, an event and a block may share a name without meeting.
//   Processes attached to a name are counted by process id (and start time)
//   in $TAVIK_ROOT/run/, under a file lock; dead ones are pruned at each
//   attach and detach, so a killed process never keeps an object alive,
//   and so are the temporaries of that list a killed writer left.
#pragma once

#include <cstddef>
#include <functional>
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

    // false when the block can be neither opened nor created, or not mapped
    // (errno says why). An open object is closed first.
    bool open(std::string_view name, std::size_t size);
    // The same; the creator runs initialise on the zero-filled block before
    // any other process can map it (the attach lock is still held, so
    // initialise must not open a named object of the same name).
    bool open(std::string_view name, std::size_t size,
              const std::function<void(void* data)>& initialise);
    void close();

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool created() const { return created_; }  // this process made it
    // The live processes that have the block open (this one included;
    // dead ones are left out, whatever way they ended); -1 when the block
    // is not open or its list cannot be read.
    int attachedProcesses() const;

private:
    std::string name_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool created_ = false;
};

enum class WaitResult { Acquired, Abandoned, Timeout, Failed };

// A named mutex shared by processes. A holder that dies (process or thread)
// releases it: the next waiter gets it with WaitResult::Abandoned (and owns
// it). Not recursive: a second lock by the holding thread is Failed.
// Closing it releases the closing thread's own hold; it must not be closed
// while another thread of the process holds it.
class SYS_API NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool open(std::string_view name);
    void close();
    // timeoutMs < 0 waits for ever, 0 only tries.
    WaitResult lock(int timeoutMs = -1);
    // false when the calling thread does not hold it.
    bool unlock();
    bool isOpen() const { return block_.data() != nullptr; }

private:
    SharedMemory block_;
};

// A named event: set, reset, and waited for with a time-out; a manual-reset
// event stays set until reset, an automatic one lets one waiter through and
// resets itself. The kind and the initial state are those of the creator.
// A waiter that is killed leaves nothing behind.
class SYS_API NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool open(std::string_view name, bool manualReset, bool initiallySet);
    void close();
    bool set();
    bool reset();
    // true when the event was set within timeoutMs (< 0: for ever; 0: only
    // looks). false also when the event is not open.
    bool wait(int timeoutMs);
    bool isOpen() const { return block_.data() != nullptr; }

private:
    SharedMemory block_;
};

}  // namespace sys
