/*
 * Builds a set of hidden screens once, then copies the platform's ad, banner and game service
 * state into them on each update. install() creates the canvas and calls build(), which keeps Refs
 * to the parts that change later; the sync methods switch those parts on or off and rewrite their
 * texts. No ad or screen is ended here: a close button calls the platform, and a later sync shows
 * the outcome. bottomBannerHeight() reads the same banner list without needing the overlay.
 */
#include "engine/ui/phone_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"

namespace sl {
namespace {

constexpr glm::vec4 kShade{0.02f, 0.02f, 0.03f, 0.97f};
constexpr glm::vec4 kCard{0.93f, 0.94f, 0.96f, 1.0f};
constexpr glm::vec4 kInk{0.10f, 0.11f, 0.14f, 1.0f};
constexpr glm::vec4 kInkDim{0.35f, 0.37f, 0.42f, 1.0f};
constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kBadge{1.0f, 0.80f, 0.15f, 1.0f};
constexpr glm::vec4 kBar{0.20f, 0.62f, 0.35f, 1.0f};
// A phone in landscape is about 360 points tall: one point is two units of
// the 720-unit canvas.
constexpr float kPoint = 2.0f;
// The rows must fit the card built below, whose lower edge is at y 320: a twelfth row would be
// centred at 335 and fall outside it.
constexpr int kRows = 11;

// Adds a child with a tinted Image. Touches are off unless asked for, so decoration such as a card
// or an icon lets a touch through to the shade or button behind it.
Object& rect(Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, glm::vec4 color,
             const char* picture = "ui/round", bool raycast = false) {
  Object& o = RectTransform::create(parent, name, pos, size);
  Image& img = o.add<Image>(picture);
  img.setColor(color);
  img.setRaycastTarget(raycast);
  return o;
}

Object& text(Object& parent, const std::string& name, const std::string& s, glm::vec2 pos, glm::vec2 size, int px,
             glm::vec4 color, TextAlign align = TextAlign::MiddleCenter) {
  Object& o = RectTransform::create(parent, name, pos, size);
  Label& l = o.add<Label>(s);
  l.setFontSize(px);
  l.setColor(color);
  l.setAlignment(align);
  return o;
}

// Does nothing when the object is gone or has no Label, and writes only a text that differs, so it
// can be called every frame.
void setText(const Ref<Object>& o, const std::string& s) {
  if (!o) return;
  if (Label* l = o->get<Label>(); l && l->text() != s) l->setText(s);
}

// Compares the object's own flag, not whether its parents are shown, and leaves it alone when it
// already matches.
void setActive(const Ref<Object>& o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

// Gives the banner's centre as an offset from the canvas centre, y down, so that its edges touch
// the canvas edges. A 640x100 banner on the 1280x720 canvas has x = 640 - 320 = 320 and y = 360 -
// 50 = 310: Bottom gives (0, 310) and TopLeft (-320, -310).
glm::vec2 bannerCentre(BannerPosition p, glm::vec2 size) {
  const glm::vec2 half = Canvas::kReferenceSize * 0.5f;
  const float x = half.x - size.x * 0.5f, y = half.y - size.y * 0.5f;
  switch (p) {
    case BannerPosition::Top: return {0, -y};
    case BannerPosition::Bottom: return {0, y};
    case BannerPosition::TopLeft: return {-x, -y};
    case BannerPosition::TopRight: return {x, -y};
    case BannerPosition::BottomLeft: return {-x, y};
    case BannerPosition::BottomRight: return {x, y};
    case BannerPosition::Center: return {0, 0};
  }
  // Reached only by a value outside the enum, which is placed like Bottom.
  return {0, y};
}

// Builds one strip at the canvas centre with a starting size of 640x100; syncBanners() gives it
// its real size and place when it is shown. The badge and texts keep these fixed offsets from the
// strip's centre whatever size it gets.
Object& bannerStrip(Object& root, const std::string& name, const std::string& network) {
  // A banner takes the touches that land on it, as on the phone.
  Object& b = rect(root, name, {0, 0}, {320 * kPoint, 50 * kPoint}, kCard, "ui/round", true);
  rect(b, "Badge", {-250, 0}, {110, 44}, kBadge);
  text(b, "BadgeText", "Test Ad", {-250, 0}, {110, 44}, 22, kInk);
  text(b, "Text", network + " banner", {60, 0}, {480, 80}, 30, kInk);
  b.setActive(false);
  return b;
}

}  // namespace

PhoneOverlay& PhoneOverlay::install(Engine& engine) {
  // An overlay that is already among the roots is returned as it is, so repeated calls do not
  // stack a second canvas.
  for (const auto& r : engine.roots()) {
    if (auto* o = r->get<PhoneOverlay>()) return *o;
  }
  engine.beginBuild();
  Object& root = Canvas::create(engine, "PhoneScreen", kSortOrder);
  root.setPersistent(true);
  PhoneOverlay& overlay = root.add<PhoneOverlay>();
  overlay.build();
  engine.endBuild();
  return overlay;
}

// Must run once, before the first update. Creation order matters: later siblings are drawn over
// earlier ones and win the hit test, so the full-screen ad lies over the banners and the service
// screen over both.
void PhoneOverlay::build() {
  Object& root = object();
  bannerAdMob_ = &bannerStrip(root, "TestBanner_AdMob", "AdMob");
  bannerAppLovin_ = &bannerStrip(root, "TestBanner_AppLovin", "AppLovin");

  // The full-screen test ad: it covers the game and takes every touch.
  Object& ad = rect(root, "TestAd", {0, 0}, Canvas::kReferenceSize, kShade, "", true);
  ad_ = &ad;
  rect(ad, "Card", {0, 0}, {760, 460}, kCard);
  rect(ad, "Badge", {-290, -180}, {140, 50}, kBadge);
  text(ad, "BadgeText", "Test Ad", {-290, -180}, {140, 50}, 26, kInk);
  adNetwork_ = &text(ad, "TestAdNetwork", "", {0, -80}, {700, 90}, 64, kInk);
  adKind_ = &text(ad, "TestAdKind", "", {0, 10}, {700, 60}, 38, kInkDim);
  adCountdown_ = &text(ad, "TestAdCountdown", "", {0, 100}, {700, 60}, 34, kInk);
  Object& track = rect(ad, "TestAdTrack", {0, 170}, {620, 18}, glm::vec4(0.8f, 0.82f, 0.86f, 1.0f));
  Object& fill = rect(track, "Fill", {0, 0}, {620, 18}, kBar);
  // The bar has the full size of its track, and syncAd() shows part of it through the fill amount.
  // The origin stays at its default, Left, so it grows to the right.
  fill.get<Image>()->setFillMethod(FillMethod::Horizontal);
  adProgress_ = &fill;
  Object& close = rect(ad, "TestAdClose", {330, -180}, {64, 64}, glm::vec4(0.15f, 0.16f, 0.2f, 1.0f), "ui/circle", true);
  // The click only tells the platform; the ad stays up until syncAd() finds no current ad.
  close.add<Button>().addOnClick([this] { engine().platform().ads().screen.close(); });
  rect(close, "Icon", {0, 0}, {34, 34}, kWhite, "ui/close");
  ad.setActive(false);

  // The game service's screens.
  Object& svc = rect(root, "GameServiceScreen", {0, 0}, Canvas::kReferenceSize, glm::vec4(0, 0, 0, 0.6f), "", true);
  service_ = &svc;
  rect(svc, "Card", {0, 0}, {900, 640}, kCard);
  rect(svc, "Header", {0, -285}, {900, 70}, glm::vec4(0.13f, 0.45f, 0.30f, 1.0f));
  serviceTitle_ = text(svc, "GameServiceTitle", "", {-60, -285}, {700, 60}, 36, kWhite, TextAlign::MiddleLeft).get<Label>();
  Object& sclose = rect(svc, "GameServiceClose", {400, -285}, {56, 56}, glm::vec4(0, 0, 0, 0.25f), "ui/circle", true);
  sclose.add<Button>().addOnClick([this] { engine().platform().gameService().closeScreen(); });
  rect(sclose, "Icon", {0, 0}, {30, 30}, kWhite, "ui/close");
  for (int i = 0; i < kRows; ++i) {
    // Rows are 50 units apart, from y -215 for the first to 285 for the eleventh, starting below
    // the header, which ends at -250.
    const float y = -215.0f + 50.0f * static_cast<float>(i);
    Object& row = RectTransform::create(svc, "Row" + std::to_string(i), {0, y}, {860, 46});
    // Name has to be created before Detail: syncService() finds them as child 0 and child 1.
    text(row, "Name", "", {-90, 0}, {660, 46}, 21, kInk, TextAlign::MiddleLeft);
    text(row, "Detail", "", {330, 0}, {180, 46}, 21, kInkDim, TextAlign::MiddleRight);
    rows_.emplace_back(&row);
  }
  svc.setActive(false);
}

void PhoneOverlay::update() {
  syncBanners();
  syncAd();
  syncService();
}

void PhoneOverlay::syncAd() {
  const auto& cur = engine().platform().ads().screen.current();
  setActive(ad_, cur.has_value());
  if (!cur) return;
  setText(adNetwork_, cur->network);
  setText(adKind_, cur->kind);
  const double left = std::max(0.0, cur->length - cur->elapsed);
  // Rounds up so the count reaches 0 only at the end: 4.2 s left shows 5. The small subtraction
  // keeps rounding noise from adding a second, so 3.0000000001 shows 3 and not 4.
  const int secs = static_cast<int>(std::ceil(left - 1e-9));
  std::string line;
  if (left <= 0.0) line = cur->rewarded ? "Reward earned - close the ad" : "Close the ad to go on";
  else if (cur->rewarded) line = "Reward in " + std::to_string(secs) + " s";
  else line = "Ad ends in " + std::to_string(secs) + " s";
  setText(adCountdown_, line);
  if (adProgress_) {
    // An ad of zero length counts as finished, which also avoids dividing by zero. With 3 of 15
    // seconds elapsed the bar is 0.2 full; past the end it stays at 1.
    const float f = cur->length > 0.0 ? static_cast<float>(std::min(1.0, cur->elapsed / cur->length)) : 1.0f;
    if (Image* img = adProgress_->get<Image>()) img->setFillAmount(f);
  }
}

void PhoneOverlay::syncBanners() {
  const auto& banners = engine().platform().ads().screen.banners();
  // These names are the keys looked up in the platform's banner map, so they must match the names
  // it uses there; a missing key hides the strip.
  for (auto [ref, name] : {std::pair{bannerAdMob_, "AdMob"}, std::pair{bannerAppLovin_, "AppLovin"}}) {
    auto it = banners.find(name);
    const bool on = it != banners.end() && it->second.visible;
    setActive(ref, on);
    if (!on || !ref) continue;
    RectTransform& rt = RectTransform::of(*ref);
    // Banner sizes come in points: 320x50 becomes 640x100 canvas units.
    const glm::vec2 size(static_cast<float>(it->second.width) * kPoint, static_cast<float>(it->second.height) * kPoint);
    if (rt.size() != size) rt.setSize(size);
    const glm::vec2 c = bannerCentre(it->second.position, size);
    ref->setLocalPosition(glm::vec3(c, 0.0f));
  }
}

void PhoneOverlay::syncService() {
  const GameService& gs = engine().platform().gameService();
  const int screen = static_cast<int>(gs.screen());
  setActive(service_, gs.screen() != GameService::Screen::None);
  if (screen == shownScreen_ && gs.screen() == GameService::Screen::None) return;
  shownScreen_ = screen;
  if (gs.screen() == GameService::Screen::None) return;
  // Rebuilt on each call while a screen is open, so a new score or newly unlocked achievement
  // appears without reopening it.
  std::vector<std::pair<std::string, std::string>> lines;
  if (gs.screen() == GameService::Screen::Leaderboards) {
    if (serviceTitle_ && serviceTitle_->text() != "Leaderboards") serviceTitle_->setText("Leaderboards");
    for (const auto& b : gs.leaderboards()) {
      lines.emplace_back(b.name, b.hasScore ? gs.playerName() + ": " + std::to_string(b.best) : "No score yet");
    }
    if (lines.empty()) lines.emplace_back("No leaderboards", "");
  } else {
    if (serviceTitle_ && serviceTitle_->text() != "Achievements") serviceTitle_->setText("Achievements");
    for (const auto& a : gs.achievements()) {
      std::string detail;
      // The first case that fits wins: unlocked, then counted steps such as "3 / 10", then a
      // percentage cut to a whole number, so 66.7 reads "66 %".
      if (a.unlocked) detail = "Unlocked";
      else if (a.steps > 0) detail = std::to_string(a.done) + " / " + std::to_string(a.steps);
      else if (a.percent > 0.0) detail = std::to_string(static_cast<int>(a.percent)) + " %";
      else detail = "Locked";
      lines.emplace_back(a.name + "  -  " + a.description, detail);
    }
  }
  // Rows without a line are hidden, so a shorter list leaves nothing behind from a longer one.
  // Lines beyond the last row are not shown.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i]) continue;
    const bool on = i < lines.size();
    setActive(rows_[i], on);
    if (!on) continue;
    setText(Ref<Object>(rows_[i]->child(0)), lines[i].first);
    setText(Ref<Object>(rows_[i]->child(1)), lines[i].second);
  }
}

float bottomBannerHeight(Engine& engine) {
  float height = 0.0f;
  for (const auto& [name, b] : engine.platform().ads().screen.banners()) {
    const bool bottom = b.position == BannerPosition::Bottom || b.position == BannerPosition::BottomLeft ||
                        b.position == BannerPosition::BottomRight;
    // Takes the tallest banner and not the sum, because bottom banners all start at the same edge:
    // visible ones of 50 and 90 points give 180 units.
    if (b.visible && bottom) height = std::max(height, static_cast<float>(b.height) * kPoint);
  }
  return height;
}

}  // namespace sl
