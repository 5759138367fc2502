// The assistant bar's client regions: rectangles of the bar page's own controls, in the page's pixels. A press
// inside one goes to the page; a press anywhere else drags the bar.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "MainWndMessages.h"
#include "SimpleLock.h"

// One per process (g_clientRegions); written on the main thread, read on CEF's UI thread, so every access copies
// the whole map under the lock and works on the copy outside it.
class ClientRegionList {
 public:
  using RegionMap = std::map<std::string, RECT>;

  void Set(const RegionMap& regions);
  void Get(RegionMap& regions) const;

 private:
  mutable CSimpleLock m_lock;
  RegionMap m_regions;
};

extern ClientRegionList g_clientRegions;

// Merges the page's regions into the list: a non-empty rectangle adds or replaces its id, an empty one removes
// it; no array or a count of 0 or less empties the list. The array is lent for the call.
void SetClientRegions(const ClientRegion* regions, int32_t count);

// True when a press at clientPoint (the bar window's pixels at the given display scale) drags the bar: the list
// is not empty and no region contains the point. A bar whose page named no region is not dragged.
bool IsBarCaptionPoint(POINT clientPoint, float scale);
