// What the client benchmarks share: a clock and the menu server that serves VornMenu.exe its one page.
#pragma once

#include <memory>
#include <string>

#include "LocalHttpServer.h"

// Milliseconds of the performance counter.
double NowMs();

// Clears the client's café settings and serves page as the menu page on an address of this process's own
// (the menu server's fixed port 8048), written as the café's server address. Owned by the bench's main thread.
std::unique_ptr<LocalHttpServer> StartBenchMenuServer(const std::string& page);
