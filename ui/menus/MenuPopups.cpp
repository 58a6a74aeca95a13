#include "ui/menus/MenuPopups.h"

#include "ui/menus/LifePopup.h"
#include "ui/menus/PlayPopup.h"
#include "ui/shell/Popup.h"

namespace fh {

void AddMenuPopupTemplates(PopupController& popups) {
  popups.Templates[PopupKind::Play] = MakePlayPopup;
  popups.Templates[PopupKind::Life] = MakeLifePopup;
}

}  // namespace fh
