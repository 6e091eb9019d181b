/*
 * Keeps one flag pointer per thread; a scope puts back the outer one, so scopes must end in
 * reverse order.
 */
#include "WorkCancel.h"

namespace {
thread_local const std::atomic<bool> *currentFlag = nullptr;
} // namespace

WorkCancel::Scope::Scope(const std::atomic<bool> &flag) : mOuter(currentFlag)
{
    currentFlag = &flag;
}

WorkCancel::Scope::~Scope()
{
    currentFlag = mOuter;
}

bool WorkCancel::requested()
{
    return currentFlag && currentFlag->load();
}
