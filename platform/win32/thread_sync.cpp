// The lock and condition variable on the system's own SRWLOCK and CONDITION_VARIABLE, which
// need no initialisation beyond zero and no clean-up.
#include "platform/os/thread_sync.h"

#include <windows.h>

namespace platform {
namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*));  // SRWLOCK_INIT is all zero
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*));

PSRWLOCK system_lock(void*& slot) {
    return reinterpret_cast<PSRWLOCK>(&slot);
}

PCONDITION_VARIABLE system_condition(void*& slot) {
    return reinterpret_cast<PCONDITION_VARIABLE>(&slot);
}

}  // namespace

void Mutex::lock() {
    AcquireSRWLockExclusive(system_lock(system_lock_));
}

bool Mutex::try_lock() {
    return TryAcquireSRWLockExclusive(system_lock(system_lock_)) != 0;
}

void Mutex::unlock() {
    ReleaseSRWLockExclusive(system_lock(system_lock_));
}

void ConditionVariable::wait(std::unique_lock<Mutex>& lock) {
    SleepConditionVariableSRW(system_condition(system_condition_),
                              system_lock(lock.mutex()->system_lock_), INFINITE, 0);
}

void ConditionVariable::wait_ms(std::unique_lock<Mutex>& lock, unsigned long ms) {
    SleepConditionVariableSRW(system_condition(system_condition_),
                              system_lock(lock.mutex()->system_lock_), ms, 0);
}

void ConditionVariable::notify_one() {
    WakeConditionVariable(system_condition(system_condition_));
}

void ConditionVariable::notify_all() {
    WakeAllConditionVariable(system_condition(system_condition_));
}

}  // namespace platform
