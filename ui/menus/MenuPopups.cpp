/*
 * Fills the popup controller's table that maps each popup kind to the function building it.
 */
#include "ui/menus/MenuPopups.h"

#include "ui/menus/CardPage.h"
#include "ui/menus/ChestRewardPopup.h"
#include "ui/menus/LifePopup.h"
#include "ui/menus/NoGoldPopup.h"
#include "ui/menus/PiggyBank.h"
#include "ui/menus/NicknamePopup.h"
#include "ui/menus/PlayPopup.h"
#include "ui/menus/RateUsPopup.h"
#include "ui/menus/SettingsPopup.h"
#include "ui/menus/SupportPopup.h"
#include "ui/shell/Popup.h"

namespace fh {

// Must run before the menu asks for one of these kinds, since the controller opens a popup from
// its template. Each line assigns by key, so a second call writes the same entries again and adds
// no duplicates.
void AddMenuPopupTemplates(PopupController& popups) {
  popups.Templates[PopupKind::Play] = MakePlayPopup;
  popups.Templates[PopupKind::Life] = MakeLifePopup;
  popups.Templates[PopupKind::RateUs] = MakeRateUsPopup;
  popups.Templates[PopupKind::Settings] = MakeSettingsPopup;
  popups.Templates[PopupKind::Card] = MakeCardPopup;
  popups.Templates[PopupKind::ChestReward] = MakeChestRewardPopup;
  popups.Templates[PopupKind::PiggyBank] = MakePiggyBankPopup;
  popups.Templates[PopupKind::NoGold] = MakeNoGoldPopup;
  popups.Templates[PopupKind::Nickname] = MakeNicknamePopup;
  popups.Templates[PopupKind::Support] = MakeSupportPopup;
}

}  // namespace fh
