// What the client benchmarks share: a clock, the median of their rounds and the menu server that serves VornMenu.exe
// its one page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LocalHttpServer.h"

// Milliseconds of the performance counter.
double NowMs();

// The middle value (the upper middle one of an even count); 0 for none.
double Median(std::vector<double> values);

// Clears the client's café settings and serves page as the menu page on an address of this process's own
// (the menu server's fixed port 8048), written as the café's server address. Owned by the bench's main thread.
std::unique_ptr<LocalHttpServer> StartBenchMenuServer(const std::string& page);
