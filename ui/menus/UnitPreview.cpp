/*
 * Renders one dressed figure through a camera of its own into a texture that an Image shows. The
 * setters just record the wanted look and mark it dirty; LateUpdate turns the figure and calls
 * Apply, which does the work once however many setters ran in that frame. Awake builds the rig, a
 * separate object with the camera and the model. The preview and the rig hold pointers to each
 * other, and whichever is destroyed first clears the other's.
 */
#include "ui/menus/UnitPreview.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"

namespace fh {

// The camera and the model of one preview; tells its owner when the scene takes it away first.
class PreviewRig : public Component {
 public:
  UnitPreview* owner = nullptr;
  Camera* camera = nullptr;
  MeshRenderer* model = nullptr;

 protected:
  void OnDestroy() override {
    if (owner) owner->_rig = nullptr;
  }
};

namespace {

// Rigs stand apart so that no preview camera sees another's model.
int g_rigCount = 0;
// Wider than the cameras' far clip of 20, so a neighbour's model is out of reach.
constexpr float kRigSpacing = 100.0f;
constexpr float kRigDepth = -5000.0f;

}  // namespace

void UnitPreview::SetWeapon(int id) {
  if (_skin.weapon != id) _dirty = true;
  _skin.weapon = id;
}

void UnitPreview::SetOutfit(int id) {
  if (id == -1) return;
  if (_skin.outfit != id) _dirty = true;
  _skin.outfit = id;
}

void UnitPreview::SetShield(int id) {
  if (_skin.shield != id) _dirty = true;
  _skin.shield = id;
}

void UnitPreview::SetSkin(const SkinChoice& skin) {
  SetWeapon(skin.weapon);
  SetOutfit(skin.outfit);
  SetShield(skin.shield);
}

void UnitPreview::SetColor(TeamColor color) {
  if (_color != color) _dirty = true;
  _color = color;
}

void UnitPreview::EnableSkin(bool isEnabled) {
  if (_skinEnabled != isEnabled) _dirty = true;
  _skinEnabled = isEnabled;
}

void UnitPreview::UseTexture(std::shared_ptr<RenderTexture> texture) {
  if (!texture) return;
  _texture = std::move(texture);
  // From here on Apply leaves the texture's size alone, and Awake, if still to come, keeps this
  // texture instead of making one.
  _ownTexture = false;
  if (_rig) _rig->camera->targetTexture = _texture;
  if (_image) _image->texture = _texture;
  _dirty = true;
}

MeshRenderer* UnitPreview::Model() const { return _rig ? _rig->model : nullptr; }
Camera* UnitPreview::PreviewCamera() const { return _rig ? _rig->camera : nullptr; }

void UnitPreview::Awake() {
  if (!_texture) _texture = std::make_shared<RenderTexture>(textureSize, textureSize, gameObject()->name());
  _image = GetComponent<Image>();
  if (!_image) {
    _image = gameObject()->AddComponent<Image>();
    _image->color = Color::White();
  }
  _image->texture = _texture;

  Scene::BuildScope scope(scene());
  GameObject* root = scene().CreateObject(gameObject()->name() + "Rig");
  // The place wraps after 1000 rigs, which bounds the coordinates: the fourth rig stands at x 300,
  // the 1001st at 0 again.
  root->transform().SetPosition({kRigSpacing * static_cast<float>(g_rigCount++ % 1000), kRigDepth, 0});
  _rig = root->AddComponent<PreviewRig>();
  _rig->owner = this;
  GameObject* model = scene().CreateObject("Model", &root->transform());
  model->SetLayer(kOffscreenLayer);
  _rig->model = model->AddComponent<MeshRenderer>();
  GameObject* cam = scene().CreateObject("Camera", &root->transform());
  _rig->camera = cam->AddComponent<Camera>();
  _rig->camera->cullingMask = 1u << kOffscreenLayer;
  _rig->camera->targetTexture = _texture;
  // The camera draws on request; a pending request is cancelled here so that nothing is drawn
  // before Apply has set up a mesh.
  _rig->camera->renderContinuously = false;
  _rig->camera->CancelRenderRequest();
  _rig->camera->farClip = 20;
}

void UnitPreview::Apply() {
  Camera* cam = _rig->camera;
  // Its own texture takes the node's shape, `textureSize` pixels on the long side.
  int tw = textureSize, th = textureSize;
  // A node without a size yet keeps the square default. One of 300 by 400 with textureSize 512
  // gets 384 by 512; the max keeps a very thin node from a texture of zero pixels.
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->Size().x > 0 && rt->Size().y > 0) {
    Vec2 size = rt->Size();
    if (size.x >= size.y)
      th = std::max(1, static_cast<int>(std::lround(static_cast<float>(textureSize) * size.y / size.x)));
    else
      tw = std::max(1, static_cast<int>(std::lround(static_cast<float>(textureSize) * size.x / size.y)));
  }
  if (_ownTexture && (_texture->Width() != tw || _texture->Height() != th)) {
    _texture = std::make_shared<RenderTexture>(tw, th, gameObject()->name());
    cam->targetTexture = _texture;
    _image->texture = _texture;
  }
  cam->backgroundColor = background;
  if (framing == Framing::HeadAndShoulders) {
    cam->fieldOfView = 30;
    cam->transform()->SetLocalPosition({0, 0.68f, -1.3f});
    cam->transform()->SetLocalEulerAngles({0, 0, 0});
  } else {
    cam->fieldOfView = 30;
    // A little from above, as the battle's camera sees the units.
    cam->transform()->SetLocalPosition({0, 1.05f, -2.65f});
    cam->transform()->SetLocalEulerAngles({9, 0, 0});
  }
  SkinChoice worn = _skinEnabled ? SkinLooks::Get().WornBy(kind, _skin) : SkinChoice{};
  MeshRenderer* m = _rig->model;
  m->mesh = UnitFigure::Mesh(kind, _color, worn);
  // Full body on guard (the weapon raised forward); a portrait with the arms at ease, clear of the face.
  if (framing == Framing::HeadAndShoulders)
    m->jointAngles = {0, 0, -12, -38};
  else
    m->jointAngles = {0, 0, 12, 28};
  m->transform()->SetLocalEulerAngles({0, yaw, 0});
  _shownYaw = yaw;
  // A skipped draw counts for one Apply. The mesh and the pose are set all the same, so Model() is
  // up to date.
  if (_skipDraw)
    cam->CancelRenderRequest();
  else
    cam->RequestRender();
  _skipDraw = false;
  _dirty = false;
}

void UnitPreview::LateUpdate() {
  if (!_rig) return;
  // fmod keeps the angle within one turn, so that it does not lose precision over time: 350 plus
  // 20 becomes 10.
  if (turnSpeed != 0) yaw = std::fmod(yaw + turnSpeed * Time::DeltaTime(), 360.0f);
  if (_dirty || yaw != _shownYaw) Apply();
}

// A hidden preview draws nothing.
void UnitPreview::OnEnable() {
  if (_rig) _rig->gameObject()->SetActive(true);
}

void UnitPreview::OnDisable() {
  if (_rig && !_rig->gameObject()->Destroyed()) _rig->gameObject()->SetActive(false);
}

void UnitPreview::OnDestroy() {
  if (!_rig) return;
  // Cleared first so that the rig's own OnDestroy does not write back into this component, which
  // may be gone by then.
  _rig->owner = nullptr;
  scene().Destroy(_rig->gameObject());
  _rig = nullptr;
}

}  // namespace fh
