// The assistant bar's client regions: merging the page's rectangles and the hit test that decides between a
// drag and a press for the page.
#include "ClientRegions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Empties the global region list before and after each test, because g_clientRegions outlives a
// test and a leftover list would change every hit test.
class ClientRegions : public testing::Test {
 protected:
  void SetUp() override { SetClientRegions(nullptr, 0); }
  void TearDown() override { SetClientRegions(nullptr, 0); }

  // Passes the vector's buffer and its length; for an empty vector the count is 0, which empties
  // the list, as the tests below show.
  static void Send(const std::vector<ClientRegion>& regions) {
    SetClientRegions(regions.data(), static_cast<int32_t>(regions.size()));
  }
  // Copies the stored map out through Get, so the checks read a snapshot and not the live list.
  static ClientRegionList::RegionMap Stored() {
    ClientRegionList::RegionMap regions;
    g_clientRegions.Get(regions);
    return regions;
  }
};

bool Drags(int x, int y, float scale = 1.0f) { return IsBarCaptionPoint(POINT{x, y}, scale); }

}  // namespace

TEST_F(ClientRegions, BeforeAnyRegionNoPressDragsTheBar) {
  for (POINT point : {POINT{0, 0}, POINT{400, 50}, POINT{-5, -5}}) EXPECT_FALSE(Drags(point.x, point.y));
}

// A point is divided by the scale and then tested against the half-open rectangle [left, right) x
// [top, bottom). At 1.5, x 149 maps to about 99.3, which is inside, and 150 maps to 100, the right
// edge, which is outside. At 1.25, 124 maps to 99.2 and 125 to 100.
TEST_F(ClientRegions, PointsAreMappedToPagePixelsByTheScale) {
  Send({{"search", 0, 0, 100, 50}});
  struct Case {
    float scale;
    POINT point;
    bool drags;
  } cases[] = {
      {1.0f, {0, 0}, false},     {1.0f, {99, 49}, false},  {1.0f, {100, 0}, true},   {1.0f, {0, 50}, true},
      {1.5f, {149, 74}, false},  {1.5f, {150, 0}, true},   {1.5f, {0, 75}, true},    {1.5f, {300, 100}, true},
      {1.25f, {124, 62}, false}, {1.25f, {125, 10}, true}, {2.0f, {199, 99}, false}, {2.0f, {200, 99}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Drags(c.point.x, c.point.y, c.scale), c.drags)
        << "scale " << c.scale << " at " << c.point.x << "," << c.point.y;
  }
}

TEST_F(ClientRegions, AnEmptyRectangleRemovesOnlyItsIdAndUnnamedRegionsStay) {
  Send({{"a", 0, 0, 10, 10}, {"b", 20, 0, 30, 10}, {"c", 40, 0, 50, 10}});
  // In this call "a" has zero width and "c" zero height, so both ids are removed. "absent" is an
  // inverted rectangle for an id that was never stored and adds nothing, which leaves only "b".
  Send({{"a", 5, 5, 5, 20}, {"c", 40, 10, 50, 10}, {"absent", 3, 3, 1, 1}});
  const ClientRegionList::RegionMap stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.count("b"), 1u);
  // (5,5) now lies in no stored region because "a" is gone, so it drags; (25,5) lies in "b", so it
  // does not.
  EXPECT_TRUE(Drags(5, 5));
  EXPECT_FALSE(Drags(25, 5));
}

TEST_F(ClientRegions, NoArrayOrNoCountEmptiesTheListAndTheBarNoLongerDrags) {
  const std::vector<ClientRegion> one = {{"a", 0, 0, 10, 10}};
  // Zero and negative counts, down to the smallest int32, all clear the list, as a null array does
  // with a positive count further down.
  for (int32_t count : {0, -1, INT32_MIN}) {
    Send(one);
    // (50,5) lies outside the single region, so a drag there shows that the list is not empty.
    EXPECT_TRUE(Drags(50, 5));
    SetClientRegions(one.data(), count);
    EXPECT_TRUE(Stored().empty()) << "count " << count;
    EXPECT_FALSE(Drags(50, 5));
  }
  Send(one);
  SetClientRegions(nullptr, 5);
  EXPECT_TRUE(Stored().empty());
}

TEST_F(ClientRegions, TheLaterOfTwoRegionsWithOneIdWins) {
  // Regions are keyed by id, so the second "x" replaces the first instead of being added beside
  // it.
  Send({{"x", 0, 0, 10, 10}, {"y", 100, 0, 110, 10}, {"x", 50, 0, 60, 10}});
  const ClientRegionList::RegionMap stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored.at("x").left, 50);
  EXPECT_TRUE(Drags(5, 5));
  EXPECT_FALSE(Drags(55, 5));
}

TEST_F(ClientRegions, ManyRegionsAreAllKeptAndTested) {
  std::vector<ClientRegion> regions;
  // Region ri covers x from 2i up to 2i+1, so x = 199998 lies in the last region and 199999 just
  // past its right edge.
  for (int i = 0; i < 100000; ++i) regions.push_back({"r" + std::to_string(i), i * 2, 0, i * 2 + 1, 10});
  Send(regions);
  EXPECT_EQ(Stored().size(), 100000u);
  EXPECT_FALSE(Drags(2 * 99999, 5));
  EXPECT_TRUE(Drags(2 * 99999 + 1, 5));
}

// The reader must see a size of 0, 1 or 200 and never a partly written list. Each round clears the
// list before sending, so an empty list is a legitimate state between the two calls.
TEST_F(ClientRegions, AReaderOnAnotherThreadSeesOnlyWholeLists) {
  std::vector<ClientRegion> small = {{"a", 0, 0, 1, 1}};
  std::vector<ClientRegion> large;
  for (int i = 0; i < 200; ++i) large.push_back({"k" + std::to_string(i), i, 0, i + 1, 1});
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const size_t size = Stored().size();
      if (size != 0 && size != 1 && size != 200) ++torn;
    }
  });
  for (int round = 0; round < 300; ++round) {
    SetClientRegions(nullptr, 0);
    Send(round % 2 ? small : large);
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}
