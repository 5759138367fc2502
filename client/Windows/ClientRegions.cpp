/*
 * Holds the bar's client regions in one global map that is always copied under its lock. Page
 * updates are merged into it by id, and presses are hit-tested against it after window pixels are
 * scaled back to page pixels.
 */
#include "ClientRegions.h"

ClientRegionList g_clientRegions;

void ClientRegionList::Set(const RegionMap& regions) {
  CAutoCritSec guard(m_lock);
  m_regions = regions;
}

void ClientRegionList::Get(RegionMap& regions) const {
  CAutoCritSec guard(m_lock);
  regions = m_regions;
}

void SetClientRegions(const ClientRegion* regions, int32_t count) {
  ClientRegionList::RegionMap merged;
  g_clientRegions.Get(merged);
  if (regions && count > 0) {
    for (int32_t i = 0; i < count; ++i) {
      const ClientRegion& region = regions[i];
      // A rectangle with no width or height, such as left 10 and right 10, removes its id instead
      // of adding it.
      if (region.left < region.right && region.top < region.bottom) {
        merged[region.id] = RECT{region.left, region.top, region.right, region.bottom};
      } else {
        merged.erase(region.id);
      }
    }
  } else {
    merged.clear();
  }
  g_clientRegions.Set(merged);
}

bool IsBarCaptionPoint(POINT clientPoint, float scale) {
  ClientRegionList::RegionMap regions;
  g_clientRegions.Get(regions);
  if (regions.empty()) return false;
  // Dividing by the scale turns window pixels into page pixels: at scale 1.5, client point (150,
  // 30) becomes page point (100, 20).
  const POINT pagePoint = {static_cast<LONG>(clientPoint.x / scale), static_cast<LONG>(clientPoint.y / scale)};
  for (const auto& entry : regions) {
    if (PtInRect(&entry.second, pagePoint)) return false;
  }
  return true;
}
