#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

// A click as a player's finger would make it: the button must be shown,
// interactable and on top at its centre, or the press fails with the reason
// (the cover's name when another widget lies over it).
inline testing::AssertionResult pressLikeFinger(sl::Engine& engine, sl::Object* o, const std::string& name) {
  if (!o) return testing::AssertionFailure() << "no object \"" << name << "\"";
  const sl::UiSystem* ui = sl::UiSystem::find(engine);
  if (!ui) return testing::AssertionFailure() << "no UI to press \"" << name << "\" in";
  if (std::string why = ui->whyNotPressable(*o); !why.empty()) return testing::AssertionFailure() << why;
  if (!o->get<sl::Button>()->activate()) return testing::AssertionFailure() << "\"" << name << "\" refused the click";
  return testing::AssertionSuccess();
}

// The press half of a held touch button, under the same conditions.
inline testing::AssertionResult holdLikeFinger(sl::Engine& engine, sl::Object* o, const std::string& name) {
  if (!o) return testing::AssertionFailure() << "no object \"" << name << "\"";
  const sl::UiSystem* ui = sl::UiSystem::find(engine);
  if (!ui) return testing::AssertionFailure() << "no UI to press \"" << name << "\" in";
  if (std::string why = ui->whyNotPressable(*o); !why.empty()) return testing::AssertionFailure() << why;
  if (!o->get<sl::Button>()->press()) return testing::AssertionFailure() << "\"" << name << "\" refused the press";
  return testing::AssertionSuccess();
}
