#pragma once

#include <any>
#include <functional>

// Thrown by a handler whose answer needs work that must not hold one of the connection threads
// (a password check). The connection then waits, holding no thread, while start() begins that
// work; the work calls the function it is given once, from any thread, with what it found, and
// the handler runs again on that thread for the same request, which holds it in `waited`.
struct HttpWait
{
    std::function<void(std::function<void(std::any)> done)> start;
};
