/*
 * Edits one level by drawing ImGui panels over the real gameplay scene, which is built from a
 * temporary copy of the record rather than from the level file. Panels, keys and mouse change only
 * the LevelDocument; its version number then tells Frame to call Rebuild, which writes the copy
 * and loads the scene again. While a gesture is open that rebuild waits, and a dragged building is
 * moved in the scene by hand. RunLevelEditor opens the document, window, renderer and ImGui in
 * that order, runs the frame loop and takes them down in reverse.
 */
#include "ui/editor/LevelEditor.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "battle/Types.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "players/GameConfig.h"
#include "players/PlayerTemplates.h"
#include "players/PowerUpStock.h"
#include "ui/battle/BattleView.h"
#include "ui/battle/GameplayScreen.h"
#include "ui/editor/LevelDocument.h"

namespace fh {

namespace {

namespace fs = std::filesystem;
using Kind = LevelDocument::Kind;

// Indexed by a building's Color number, so the order is fixed by the level data.
const char* kColors[] = {"Blue", "Red", "Yellow", "Green", "Gray"};
const char* kEnvironments[] = {"Forest", "Winter", "Lava", "Desert", "Beach"};

class Editor {
 public:
  Editor(Engine& engine, Window& window, Renderer& renderer, LevelDocument doc)
      : _engine(engine), _window(window), _renderer(renderer), _doc(std::move(doc)) {
    // The environment repeats every 50 levels and changes every 10: LevelId 73 gives 73 % 50 = 23,
    // then 23 / 10 = 2, which is "Lava" in kEnvironments.
    _environment = std::max(0, _doc.Level().LevelId % 50) / 10;
    // The process id in the name keeps two editors running at once from overwriting each other's
    // preview.
    _preview = fs::temp_directory_path() / ("forthold-edit-" + std::to_string(::getpid()) + ".json");
    InstallPlayerTemplates();
    // The number of building levels is read once; it bounds the upgrade slider and is what Faults
    // checks against.
    GameConfig config;
    _buildingLevels = config.BuildingLevels();
  }
  ~Editor() {
    // The error_code form of remove does not throw on a file system error, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove(_preview, ec);
  }

  LevelDocument& Doc() { return _doc; }
  bool Playing() const { return _playing; }

  // Builds the view of the level as it stands: frozen while editing, a live
  // battle while playing.
  void Rebuild() {
    // Recorded before anything can fail, so a level that cannot be built is tried once and not
    // again on every frame; the next change of the document tries anew.
    _built = _doc.Version();
    // The marker lives in the scene that is about to be loaded again, so the pointer is dropped
    // here and MarkSelection makes a new one when it needs it.
    _marker = nullptr;
    std::string err;
    if (!WriteFileAtomic(_preview, WriteLevelDTO(_doc.Level()), &err)) {
      _status = "cannot write the preview: " + err;
      return;
    }
    // The player level the view is seen at: the level's own when it is of the chosen environment.
    int id = _doc.Level().LevelId;
    // With Lava chosen (2), level 23 is seen at player level 23; with Winter chosen (1) it does
    // not match and the view falls back to 1 * 10 + 1 = 11. An id below 1 takes the fallback too.
    _progress.Level = id >= 1 && (id % 50) / 10 == _environment ? id : _environment * 10 + 1;
    // The services get pointers to members of this editor, so the scene must be cleared before the
    // editor goes; RunLevelEditor keeps that order.
    BattleServices s;
    s.Progress = &_progress;
    BattleServices::Install(s);
    PowerUpServices::Install({&_stock, nullptr});
    if (_playing) {
      GameplayScreenOptions so;
      so.openAudio = false;
      EnsureScreenServices(_engine.scene(), so);
      AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
      AddToGameplayScene("screen", [so](GameplaySceneParts& p) { AddGameplayPresentation(p.scene, so); });
    } else {
      // The scene parts registered for playing outlast a rebuild, so the players have to be taken
      // out by name when editing resumes. The "screen" part is registered again with the bare
      // battle view.
      RemoveFromGameplayScene("players");
      AddToGameplayScene("screen", [](GameplaySceneParts& p) { p.scene.CreateObject("BattleView")->AddComponent<BattleView>(); });
    }
    RegisterGameplayScene(_engine.scene());
    Input::Reset();
    _engine.scene().LoadSceneNow(kGameplaySceneName);
    // The controller exists only once the scene is loaded, and the level is asked about only after
    // a step. So the path goes in between the two, and the step of 0.0 lets the objects start
    // without moving time on.
    if (auto* lc = _engine.scene().FindObjectOfType<LevelController>()) lc->ForcedLevelFile = _preview.string();
    _engine.Step(0.0);
    GameController* game = GameController::Instance;
    if (!game || !game->LevelLoaded()) {
      LevelController* lc = game ? game->GetLevelController() : nullptr;
      _status = "the level cannot be built: " + (lc ? lc->LoadError() : std::string("no battle"));
      return;
    }
    _status = _playing ? "playing: F5 or Stop to come back" : "";
    if (!_playing) MarkSelection();
  }

  void Frame() {
    // Done before the ImGui frame begins. During a gesture the version moves with every preview,
    // and reloading the scene each time would be slow and would replace the building being
    // dragged.
    if (_built != _doc.Version() && !_doc.InGesture()) Rebuild();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Keys come before the choice of panels because F5 flips _playing, and the panels drawn this
    // frame should match the new mode.
    Keys();
    if (_playing) {
      PlayPanel();
    } else {
      LevelPanel();
      PiecesPanel();
      FaultsPanel();
      Mouse();
    }
    ImGui::Render();
    // Editing draws the battle frozen; playing runs it on real time.
    _engine.Step(_playing ? Engine::kFixedStep : 0.0);
    // Runs after the panels, the mouse and the step, so the frame is drawn at the selection and
    // position this frame ended with.
    MarkSelection();
    _renderer.Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

  void TogglePlay() {
    // The flag is flipped first because Rebuild reads it to choose the scene parts. An open
    // gesture is closed so that it becomes an undo step and no longer holds back the rebuild in
    // Frame.
    _playing = !_playing;
    _doc.EndGesture();
    Rebuild();
  }

 private:
  Level* CurrentLevel() const {
    GameController* g = GameController::Instance;
    // Null when there is no battle or no controller, as after a failed build; callers test for it.
    return g && g->GetLevelController() ? g->GetLevelController()->CurrentLevel : nullptr;
  }

  // Meets the pointer's ray with the plane y = 0. From height 10 with d.y = -0.5, t = -10 / -0.5 =
  // 20 ray lengths. A ray almost level with the ground would divide by nearly zero, and a negative
  // t lies behind the camera; both give false and leave `hit` alone.
  bool Ground(Vec3& hit) const {
    GameController* g = GameController::Instance;
    if (!g || !g->GetCameraController()) return false;
    Vec3 o, d;
    g->GetCameraController()->ScreenPointToRay(Input::PointerPosition(), o, d);
    if (std::abs(d.y) < 1e-4f) return false;
    float t = -o.y / d.y;
    if (t < 0) return false;
    hit = o + d * t;
    return true;
  }

  // A flat frame under the selected building.
  void MarkSelection() {
    Level* level = CurrentLevel();
    auto sel = _doc.Selected();
    // The document can be ahead of the scene: with three buildings a new one is selected as index
    // 3 at once, while BuildingList still holds three until the next Rebuild. The test 3 < 3 fails
    // and the marker stays hidden until then.
    bool show = !_playing && level && sel.kind == Kind::Building && sel.index < static_cast<int>(level->BuildingList.size());
    if (!show) {
      if (_marker) _marker->SetActive(false);
      return;
    }
    // Made once per loaded scene from four thin bars around an open middle, then only moved and
    // switched on or off.
    if (!_marker) {
      _marker = _engine.scene().CreateObject("EditorSelection");
      MeshBuilder mb;
      mb.Box({0, 0, 0.95f}, {2.0f, 0.08f, 0.16f}).Box({0, 0, -0.95f}, {2.0f, 0.08f, 0.16f});
      mb.Box({0.95f, 0, 0}, {0.16f, 0.08f, 2.0f}).Box({-0.95f, 0, 0}, {0.16f, 0.08f, 2.0f});
      _marker->AddComponent<MeshRenderer>(mb.Build("selection"), Material{"selection", Color(1, 0.85f, 0.1f)});
    }
    _marker->SetActive(true);
    // The position comes from the document, not the scene, so the marker follows previews of a
    // drag or of the X and Z fields before any rebuild.
    const BuildingDTO& b = _doc.Level().Buildings[static_cast<size_t>(sel.index)];
    _marker->transform().SetPosition({b.PX, 0.3f, b.PZ});
  }

  void Keys() {
    ImGuiIO& io = ImGui::GetIO();
    // F5 works even while a text field has the keyboard. The shortcuts below do not, otherwise
    // Delete or Ctrl+Z meant for the typed text would change the level.
    if (ImGui::IsKeyPressed(SDL_SCANCODE_F5, false)) TogglePlay();
    if (_playing || io.WantTextInput) return;
    bool ctrl = io.KeyCtrl;
    // Undo, redo and paste repeat while the key is held. Copy, save and delete pass false for
    // repeat, so holding Delete removes one piece and not a row of them.
    if (ctrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z))) io.KeyShift ? _doc.Redo() : _doc.Undo();
    if (ctrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Y))) _doc.Redo();
    if (ctrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C), false)) _doc.CopySelected();
    if (ctrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_V))) _doc.Paste();
    if (ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) Save();
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false)) _doc.DeleteSelected();
  }

  void Mouse() {
    if (ImGui::GetIO().WantCaptureMouse) return;
    Vec3 hit;
    if (Input::GetPointerDown() && Ground(hit)) {
      int i = _doc.BuildingAt(hit.x, hit.z, 0.9f);
      // A click on bare ground gets -1 from BuildingAt and clears the selection.
      _doc.Select(i >= 0 ? Kind::Building : Kind::None, i);
      if (i >= 0) {
        _dragging = i;
        // The offset from the pointer to the building's centre, added back on every move so the
        // building does not jump under the pointer: centre 2.0 grabbed at 2.3 gives -0.3.
        _grab = {_doc.Level().Buildings[static_cast<size_t>(i)].PX - hit.x, 0, _doc.Level().Buildings[static_cast<size_t>(i)].PZ - hit.z};
        _doc.BeginGesture();
      }
    }
    if (_dragging >= 0 && Input::GetPointer() && Ground(hit)) {
      // Snaps to steps of 0.05: 1.23 * 20 = 24.6 rounds to 25, and 25 / 20 = 1.25.
      float x = std::round((hit.x + _grab.x) * 20) / 20, z = std::round((hit.z + _grab.z) * 20) / 20;
      int i = _dragging;
      _doc.Preview([&](LevelDTO& l) {
        l.Buildings[static_cast<size_t>(i)].PX = x;
        l.Buildings[static_cast<size_t>(i)].PZ = z;
      });
      // Until the drop rebuilds the field, the building itself follows the pointer.
      if (Level* level = CurrentLevel(); level && i < static_cast<int>(level->BuildingList.size())) {
        // Only x and z follow the pointer; the height the scene gave the building is kept.
        Transform* t = level->BuildingList[static_cast<size_t>(i)]->transform();
        t->SetPosition({x, t->Position().y, z});
      }
    }
    // The release is checked without asking for a ground hit, so a drag also ends when the pointer
    // is over the sky. Ending the gesture lets the next Frame rebuild the scene.
    if (_dragging >= 0 && !Input::GetPointer()) {
      _dragging = -1;
      _doc.EndGesture();
    }
  }

  // A value edited by a widget: a drag or a typed value is one undo step.
  template <typename Widget>
  void Field(Widget&& widget, const std::function<void(LevelDTO&)>& apply) {
    // The IsItem calls speak of the last widget drawn, so nothing may be drawn between it and
    // them. The gesture opens before the first Preview because a slider can be activated and
    // changed in the same frame, and closes after the last one so that the final value belongs to
    // the same undo step.
    bool changed = widget();
    if (ImGui::IsItemActivated()) _doc.BeginGesture();
    if (changed) _doc.Preview(apply);
    if (ImGui::IsItemDeactivated()) _doc.EndGesture();
  }
  void FloatField(const char* label, float value, float speed, float lo, float hi, const std::function<void(LevelDTO&, float)>& set) {
    // The widget writes into a local copy, and the document changes only through Preview, which
    // keeps undo and the version right. Both lambdas may hold `v` by reference because Field calls
    // them before it returns.
    float v = value;
    Field([&] { return ImGui::DragFloat(label, &v, speed, lo, hi, "%.3f"); }, [&](LevelDTO& l) { set(l, v); });
  }
  void IntField(const char* label, int value, int lo, int hi, const std::function<void(LevelDTO&, int)>& set) {
    int v = value;
    Field([&] { return ImGui::SliderInt(label, &v, lo, hi); }, [&](LevelDTO& l) { set(l, v); });
  }

  void Save() {
    // The message stays until the next Rebuild sets _status again.
    std::string err;
    _status = _doc.Save(&err) ? "saved " + _doc.File().string() : "not saved: " + err;
  }

  void LevelPanel() {
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({380, 430}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Level");
    ImGui::Text("%s%s", _doc.File().filename().string().c_str(), _doc.Dirty() ? " (changed)" : "");
    if (ImGui::Button("Save")) Save();
    ImGui::SameLine();
    ImGui::BeginDisabled(!_doc.CanUndo());
    if (ImGui::Button("Undo")) _doc.Undo();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!_doc.CanRedo());
    if (ImGui::Button("Redo")) _doc.Redo();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Play (F5)")) TogglePlay();
    const LevelDTO& l = _doc.Level();
    // Changing the id does not move the chosen environment: going from 23 to 31 with Lava chosen
    // shows the level at player level 21.
    IntField("LevelId", l.LevelId, 1, 200, [](LevelDTO& d, int v) { d.LevelId = v; });
    int env = _environment;
    if (ImGui::Combo("Environment", &env, kEnvironments, 5) && env != _environment) {
      // The environment is a setting of the view and not of the level, so picking one leaves the
      // version alone and makes no undo step; Rebuild has to be called directly.
      _environment = env;
      Rebuild();
    }
    ImGui::Separator();
    ImGui::TextDisabled("Ground");
    IntField("GridWidth", l.GridWidth, 0, 40, [](LevelDTO& d, int v) { d.GridWidth = v; });
    IntField("GridHeight", l.GridHeight, 0, 60, [](LevelDTO& d, int v) { d.GridHeight = v; });
    FloatField("GridScale", l.GridScale, 0.01f, 0.2f, 3, [](LevelDTO& d, float v) { d.GridScale = v; });
    FloatField("GridOffsetX", l.GridOffsetX, 0.01f, 0.1f, 3, [](LevelDTO& d, float v) { d.GridOffsetX = v; });
    FloatField("GridOffsetZ", l.GridOffsetZ, 0.01f, 0.1f, 3, [](LevelDTO& d, float v) { d.GridOffsetZ = v; });
    FloatField("GridOffset", l.GridOffset, 0.01f, -10, 10, [](LevelDTO& d, float v) { d.GridOffset = v; });
    ImGui::Separator();
    ImGui::TextDisabled("Camera and bots");
    FloatField("CameraZoom", l.CameraZoom, 0.01f, -2, 6, [](LevelDTO& d, float v) { d.CameraZoom = v; });
    FloatField("BotAttackRate", l.BotAttackRate, 0.01f, 0, 1, [](LevelDTO& d, float v) { d.BotAttackRate = v; });
    FloatField("BotUpgradeRate", l.BotUpgradeRate, 0.01f, 0, 1, [](LevelDTO& d, float v) { d.BotUpgradeRate = v; });
    FloatField("BotWaitRate", l.BotWaitRate, 0.01f, 0, 1, [](LevelDTO& d, float v) { d.BotWaitRate = v; });
    if (!_status.empty()) ImGui::TextWrapped("%s", _status.c_str());
    ImGui::End();
  }

  void BorderFields(Kind kind, int i) {
    // Finds the piece anew at each call instead of keeping a reference, which would dangle once an
    // edit or undo reallocates the vector.
    auto get = [kind, i](LevelDTO& d) -> BorderDTO& {
      return (kind == Kind::Wall ? d.Borders : d.BorderCylinders)[static_cast<size_t>(i)];
    };
    // The cast only lets `get` serve for reading as well; the result is copied, and writes go
    // through the setters below.
    BorderDTO b = get(const_cast<LevelDTO&>(_doc.Level()));
    FloatField("X", b.PX, 0.05f, -30, 30, [get](LevelDTO& d, float v) { get(d).PX = v; });
    FloatField("Z", b.PZ, 0.05f, -30, 30, [get](LevelDTO& d, float v) { get(d).PZ = v; });
    FloatField("Turn", b.RY, 1, -360, 360, [get](LevelDTO& d, float v) { get(d).RY = v; });
    FloatField("Width", b.SX, 0.05f, 0.05f, 30, [get](LevelDTO& d, float v) { get(d).SX = v; });
    FloatField("Height", b.SY, 0.05f, 0.05f, 10, [get](LevelDTO& d, float v) { get(d).SY = v; });
    FloatField("Depth", b.SZ, 0.05f, 0.05f, 30, [get](LevelDTO& d, float v) { get(d).SZ = v; });
  }

  void PiecesPanel() {
    ImGui::SetNextWindowPos({10, 450}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({380, 430}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Buildings, walls and posts");
    // This refers to the document's own record, so the list below already shows what the buttons
    // just added or removed.
    const LevelDTO& l = _doc.Level();
    auto sel = _doc.Selected();
    // Upgrade level 0, colour 4 (Gray), at the origin.
    if (ImGui::Button("Add building")) _doc.AddBuilding({0, 4, 0, 0, 0});
    ImGui::SameLine();
    // Position and turn are zero; the last three values are the size, 2 wide, 1 high and 0.4 deep.
    if (ImGui::Button("Add wall")) _doc.AddWall({0, 0, 0, 0, 0, 0, 2, 1, 0.4f});
    ImGui::SameLine();
    if (ImGui::Button("Add post")) _doc.AddPost({0, 0, 0, 0, 0, 0, 1, 1, 1});
    ImGui::BeginDisabled(sel.kind == Kind::None);
    if (ImGui::Button("Delete")) _doc.DeleteSelected();
    ImGui::SameLine();
    if (ImGui::Button("Copy")) _doc.CopySelected();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Paste")) _doc.Paste();
    ImGui::BeginChild("list", {0, 170}, true);
    for (size_t i = 0; i < l.Buildings.size(); ++i) {
      const BuildingDTO& b = l.Buildings[i];
      // Index 2 with colour 4 and level 1 reads "Building 3  Gray L1". ImGui does not show what
      // follows ## but counts it in the widget's ID. The clamp keeps a colour outside 0 to 4 from
      // reading past the names.
      std::string label = "Building " + std::to_string(i + 1) + "  " + kColors[std::clamp(b.Color, 0, 4)] + " L" +
                          std::to_string(b.Level) + "##b" + std::to_string(i);
      if (ImGui::Selectable(label.c_str(), sel.kind == Kind::Building && sel.index == static_cast<int>(i)))
        _doc.Select(Kind::Building, static_cast<int>(i));
    }
    for (size_t i = 0; i < l.Borders.size(); ++i)
      if (ImGui::Selectable(("Wall " + std::to_string(i + 1) + "##w" + std::to_string(i)).c_str(),
                            sel.kind == Kind::Wall && sel.index == static_cast<int>(i)))
        _doc.Select(Kind::Wall, static_cast<int>(i));
    for (size_t i = 0; i < l.BorderCylinders.size(); ++i)
      if (ImGui::Selectable(("Post " + std::to_string(i + 1) + "##p" + std::to_string(i)).c_str(),
                            sel.kind == Kind::Post && sel.index == static_cast<int>(i)))
        _doc.Select(Kind::Post, static_cast<int>(i));
    ImGui::EndChild();
    // Read again because `sel` is a copy: a button or list row above may have changed the
    // selection, and an index left from before a delete could point past the end.
    sel = _doc.Selected();
    if (sel.kind == Kind::Building) {
      int i = sel.index;
      const BuildingDTO& b = l.Buildings[static_cast<size_t>(i)];
      int color = std::clamp(b.Color, 0, 4);
      // A pick from the list is a single change, so it goes through Edit as its own undo step,
      // with no gesture.
      if (ImGui::Combo("Colour", &color, kColors, 5) && color != b.Color)
        _doc.Edit([&](LevelDTO& d) { d.Buildings[static_cast<size_t>(i)].Color = color; });
      // Levels count from 0, so five building levels give a slider from 0 to 4.
      IntField("Upgrade level", b.Level, 0, _buildingLevels - 1, [i](LevelDTO& d, int v) { d.Buildings[static_cast<size_t>(i)].Level = v; });
      FloatField("X", b.PX, 0.05f, -30, 30, [i](LevelDTO& d, float v) { d.Buildings[static_cast<size_t>(i)].PX = v; });
      FloatField("Z", b.PZ, 0.05f, -30, 30, [i](LevelDTO& d, float v) { d.Buildings[static_cast<size_t>(i)].PZ = v; });
    } else if (sel.kind == Kind::Wall || sel.kind == Kind::Post) {
      BorderFields(sel.kind, sel.index);
    }
    ImGui::End();
  }

  void FaultsPanel() {
    // Checked anew every frame, so the list also follows a drag that has not been dropped yet.
    auto faults = _doc.Faults(_buildingLevels);
    // In a window 1400 wide the panel starts at 970 and, being 420 wide, leaves 10 at the right
    // edge.
    ImGui::SetNextWindowPos({static_cast<float>(_window.Width()) - 430, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({420, 160}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Faults");
    if (faults.empty()) ImGui::TextColored({0.4f, 0.9f, 0.4f, 1}, "No faults: the game reads this level.");
    for (auto& f : faults) ImGui::TextColored({1, 0.45f, 0.35f, 1}, "%s", f.c_str());
    ImGui::End();
  }

  void PlayPanel() {
    // The pivot {0.5, 1} puts the panel's bottom centre at this point, and Always keeps it there
    // when the window is resized.
    ImGui::SetNextWindowPos({static_cast<float>(_window.Width()) * 0.5f, static_cast<float>(_window.Height()) - 12},
                            ImGuiCond_Always, {0.5f, 1});
    ImGui::Begin("Playing", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
    if (ImGui::Button("Stop (F5): back to editing")) TogglePlay();
    ImGui::End();
  }

  Engine& _engine;
  Window& _window;
  Renderer& _renderer;
  LevelDocument _doc;
  InMemoryPlayerProgress _progress;
  InMemoryPowerUpStock _stock;
  fs::path _preview;
  // The document version last built; the document starts at 1, so 0 means nothing has been built.
  uint64_t _built = 0;
  int _environment = 0;
  int _buildingLevels = 5;
  bool _playing = false;
  // Index of the building being dragged, -1 for none.
  int _dragging = -1;
  Vec3 _grab{};
  GameObject* _marker = nullptr;
  std::string _status;
};

}  // namespace

int RunLevelEditor(const LevelEditorOptions& o, std::string* error) {
  // Opened before the window, so a file the reader refuses ends the run without a window
  // appearing.
  auto doc = LevelDocument::Open(o.file, error);
  if (!doc) return 1;
  Window window;
  WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.title = "Forthold level editor: " + o.file.filename().string();
  // A picture run does not wait for the display.
  wo.vsync = o.screenshot.empty();
  if (!window.Open(wo, error)) return 1;
  int rc = 0;
  {
    // This scope destroys the renderer and engine before window.Close, while the GL context they
    // draw with still exists.
    Engine engine;
    auto backend = MakeGlBackend(error);
    if (!backend) return 1;
    Renderer renderer(std::move(backend));
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // panels start where the editor puts them
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window.SdlWindow()), window.GlContext());
    ImGui_ImplOpenGL3_Init("#version 330");
    {
      Editor editor(engine, window, renderer, std::move(*doc));
      editor.Doc().Select(Kind::Building, o.selectBuilding);
      if (o.play) editor.TogglePlay();
      // Events go to the panels first; the game sees the mouse only where no panel is.
      window.SetEventFilter([](const void* ev) {
        auto* e = static_cast<const SDL_Event*>(ev);
        ImGui_ImplSDL2_ProcessEvent(e);
        bool mouse = e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP || e->type == SDL_MOUSEMOTION ||
                     e->type == SDL_MOUSEWHEEL;
        bool key = e->type == SDL_KEYDOWN || e->type == SDL_KEYUP || e->type == SDL_TEXTINPUT;
        // ImGui gets every event either way; true only keeps it from the game. The flags are those
        // of the last ImGui frame, since events are pumped before the next one begins.
        return (mouse && ImGui::GetIO().WantCaptureMouse) || (key && ImGui::GetIO().WantCaptureKeyboard);
      });
      editor.Rebuild();
      using Clock = std::chrono::steady_clock;
      for (int frame = 0;; ++frame) {
        auto start = Clock::now();
        if (o.beforeFrame && !o.beforeFrame(frame)) break;
        if (!window.PumpEvents() || engine.QuitRequested()) break;
        editor.Frame();
        // Frames count from 0, so afterFrames = 10 takes the picture on the eleventh. It is read
        // before Swap, after which the back buffer's contents are undefined.
        if (!o.screenshot.empty() && frame >= o.afterFrames) {
          if (!renderer.SaveScreenshot(o.screenshot, error)) rc = 1;
          break;
        }
        window.Swap();
        auto spent = Clock::now() - start;
        // Playing advances one fixed step per frame, so the pace of this loop sets the battle's
        // speed. A frame that took 5 ms sleeps 11 more; one that already waited 16 ms for the
        // display does not sleep.
        if (spent < std::chrono::milliseconds(16)) std::this_thread::sleep_for(std::chrono::milliseconds(16) - spent);
      }
      // The filter calls ImGui, so it goes before the context is destroyed. The scene is cleared
      // while the editor still lives, since its objects may use the progress and stock the editor
      // holds.
      window.SetEventFilter(nullptr);
      engine.scene().Clear();
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  // The installed services still point at members of the editor that is now gone; empty ones
  // replace them.
  BattleServices::Install({});
  PowerUpServices::Install({});
  window.Close();
  return rc;
}

}  // namespace fh
