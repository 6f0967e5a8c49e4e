/*
 * Requests the keyboard through UiSystem when enabled, then polls the InputField on the same
 * object each update to switch the hint and the frame colour.
 */
#include "game/shell/name_entry_look.h"

#include "engine/core/engine.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"
#include "game/shell/ui_kit.h"

namespace game {

void NameEntryLook::onEnable() {
  auto* field = object().get<sl::InputField>();
  sl::UiSystem* ui = sl::UiSystem::find(engine());
  // A field that does not accept input gets no focus request.
  if (field && ui && field->acceptsInput()) ui->focus(field);
}

void NameEntryLook::update() {
  auto* field = object().get<sl::InputField>();
  if (!field) return;
  if (placeholder) placeholder->setActive(field->text().empty());
  if (frame) frame->setColor(field->focused() ? ui::kPanelLight : ui::kTrack);
}

}  // namespace game
