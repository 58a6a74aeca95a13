#pragma once
// The menu's popup templates (play, lives), added to the popup controller.
namespace fh {

class PopupController;
void AddMenuPopupTemplates(PopupController& popups);

}  // namespace fh
