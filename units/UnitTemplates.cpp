/*
 * Turns the unit template JSON into checked data and builds units, arrows and catapult projectiles
 * from it as scene objects. Parse reads the text through a small reader that keeps the first fault
 * with its path, and Load also checks that each kind's animator controller can be loaded. Current
 * loads the data on first use and keeps it, falling back to built-in defaults, and the Build
 * functions read it on each call. BuildUnit adds the kind's component first, then wires the shared
 * parts and the parts of that kind into it. Data set through SetCurrent therefore affects objects
 * built later, not those already in the scene.
 */
#include "units/UnitTemplates.h"

#include <nlohmann/json.hpp>

#include "battle/GameMaterials.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "units/Companions.h"
#include "units/UnitView.h"
#include "units/kinds/CardCharacters.h"
#include "units/kinds/PlainCharacters.h"
#include "units/kinds/Stickman.h"
#include "units/projectiles/Arrow.h"
#include "units/projectiles/CatapultProjectile.h"

namespace fh {

using nlohmann::json;

namespace {

// Indexed by CharacterType cast to int, so the order must follow that enum. The strings are also
// the keys under "Kinds" in the JSON, the names of the built objects and a part of the default
// animator paths and meshes, so renaming one changes all of these.
const char* const kKindNames[kUnitKindCount] = {"Swordman", "Archer", "King",  "Catapult", "Card1",
                                                "Card2",    "Card3",  "Card4", "Card5",    "Card6",
                                                "Card7",    "Card8",  "Card9"};

// Reads optional keys of one JSON object; the first fault is kept with its path.
class Reader {
 public:
  // Holds a reference to the JSON, which must outlive the reader. The fault string is shared with
  // the nested readers, so a fault deep inside stops the outer ones too.
  Reader(const json& j, std::string path, std::string* fault) : j_(j), path_(std::move(path)), fault_(fault) {}

  bool Ok() const { return fault_->empty(); }
  const json* Find(const char* key) const {
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  // The path grows by one quoted key per level. A zero agent radius of the archer is reported as
  // key "Kinds"."Archer"."Agent"."Radius" = 0: expected a positive number.
  std::string Path(const char* key) const { return path_ + "\"" + key + "\""; }
  void Fail(const char* key, const json& v, const char* expected) {
    // A later fault doesn't overwrite an earlier one, so callers may go on reading after a failure
    // and check once at the end.
    if (Ok()) *fault_ = "key " + Path(key) + " = " + v.dump() + ": expected " + expected;
  }
  void Missing(const char* key) {
    if (Ok()) *fault_ = "key " + Path(key) + " is missing";
  }

  // An absent key leaves `out` as it was, which is how the defaults of the data structs survive; a
  // faulty value leaves it alone as well. With `positive`, zero is refused too.
  void Number(const char* key, float& out, bool positive = false) {
    if (const json* v = Find(key)) {
      if (!v->is_number() || (positive && v->get<float>() <= 0)) return Fail(key, *v, positive ? "a positive number" : "a number");
      out = v->get<float>();
    }
  }
  void Integer(const char* key, int& out) {
    if (const json* v = Find(key)) {
      // A number written with a fraction is refused even when it is whole: 8 passes, 8.0 doesn't.
      if (!v->is_number_integer()) return Fail(key, *v, "a whole number");
      out = v->get<int>();
    }
  }
  void Bool(const char* key, bool& out) {
    if (const json* v = Find(key)) {
      if (!v->is_boolean()) return Fail(key, *v, "true or false");
      out = v->get<bool>();
    }
  }
  void Text(const char* key, std::string& out, bool required = false) {
    const json* v = Find(key);
    if (!v) {
      if (required) Missing(key);
      return;
    }
    // An empty string counts as a fault even for an optional key; to keep the default, the key
    // must be left out.
    if (!v->is_string() || v->get<std::string>().empty()) return Fail(key, *v, "a name");
    out = v->get<std::string>();
  }
  void Vector(const char* key, Vec3& out) {
    if (const json* v = Find(key)) {
      if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number() || !(*v)[1].is_number() || !(*v)[2].is_number())
        return Fail(key, *v, "[x, y, z]");
      out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
    }
  }
  void Names(const char* key, std::vector<std::string>& out) {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_array()) return Fail(key, *v, "a list of names");
    out.clear();
    for (auto& e : *v) {
      if (!e.is_string()) return Fail(key, *v, "a list of names");
      out.push_back(e.get<std::string>());
    }
  }
  // A nested object: calls f(reader) on it when present.
  template <typename F>
  void Object(const char* key, F f) {
    // An absent object is no fault here, so a caller that requires one has to check for it itself,
    // as Parse does for "Kinds". After a fault nothing nested is read.
    const json* v = Find(key);
    if (!v || !Ok()) return;
    if (!v->is_object()) return Fail(key, *v, "an object");
    Reader r(*v, Path(key) + ".", fault_);
    f(r);
  }
  // An object or list member: calls f(reader) for each entry.
  template <typename F>
  void Each(const char* key, bool list, F f) {
    const json* v = Find(key);
    if (!v) return;
    if (list ? !v->is_array() : !v->is_object()) return Fail(key, *v, list ? "a list" : "an object");
    size_t i = 0;
    for (auto it = v->begin(); it != v->end() && Ok(); ++it, ++i) {
      // The entry's path, with the final dot that the nested reader puts before its keys:
      // "Renderers"[0]. for a list, "Renderers"."a". for an object.
      std::string sub = Path(key) + (list ? "[" + std::to_string(i) + "]" : ".\"" + it.key() + "\"") + ".";
      if (!it->is_object()) {
        *fault_ = "key " + sub.substr(0, sub.size() - 1) + " = " + it->dump() + ": expected an object";
        return;
      }
      Reader r(*it, sub, fault_);
      // Asking an array iterator for a key throws in nlohmann::json, so list entries get an empty
      // name instead.
      f(r, list ? std::string() : it.key());
    }
  }

 private:
  const json& j_;
  std::string path_;
  std::string* fault_;
};

void ReadPart(Reader& r, PartData& p) {
  r.Text("Name", p.Name);
  r.Text("Mesh", p.Mesh);
  r.Vector("Size", p.Size);
  r.Vector("Position", p.Position);
}

// Fills one kind over its defaults. "Animator" is the one key required at this level; the points
// that some kinds need are checked by Parse after all kinds are read.
void ReadKind(Reader& r, UnitKindData& k) {
  r.Text("Animator", k.Animator, true);
  r.Number("Speed", k.Speed);
  r.Number("AttackRotationSpeed", k.AttackRotationSpeed);
  r.Number("AttackDistance", k.AttackDistance);
  r.Number("DamageAreaRadius", k.DamageAreaRadius);
  r.Object("Agent", [&](Reader& a) {
    a.Number("Radius", k.AgentRadius, true);
    a.Number("Acceleration", k.AgentAcceleration);
    a.Number("AngularSpeed", k.AgentAngularSpeed);
  });
  r.Object("Collider", [&](Reader& c) {
    c.Number("Radius", k.ColliderRadius, true);
    c.Number("Height", k.ColliderHeight, true);
    c.Vector("Center", k.ColliderCenter);
  });
  // A given list replaces the default renderers instead of adding to them, and an empty list
  // leaves the unit without any.
  if (r.Find("Renderers")) k.Renderers.clear();
  r.Each("Renderers", true, [&](Reader& e, const std::string&) {
    PartData p;
    e.Text("Name", p.Name, true);
    e.Text("Mesh", p.Mesh, true);
    e.Vector("Size", p.Size);
    e.Vector("Position", p.Position);
    k.Renderers.push_back(p);
  });
  r.Object("Points", [&](Reader& pts) {
    // The lookup comes first because operator[] would insert a zero point for an absent name, and
    // Parse, which counts entries, would then accept an archer without a "Bow".
    for (const char* name : {"Bow", "Throw", "HitPoint"})
      if (pts.Find(name)) pts.Vector(name, k.Points[name]);
  });
  r.Object("Effects", [&](Reader& fx) {
    // Same guard as for the points: an inserted empty name would win over the fallback in
    // EffectName.
    for (const char* name : {"Attack", "Dead"})
      if (fx.Find(name)) fx.Text(name, k.Effects[name]);
  });
}

}  // namespace

}  // namespace fh

namespace fh {

namespace {

// Empty until the first Current or SetCurrent call, which tells Current whether it still has to
// load.
std::optional<UnitTemplateData>& Installed() {
  static std::optional<UnitTemplateData> data;
  return data;
}

}  // namespace

// Gives the kinds the same points that Parse demands, so the two lists of kinds must be changed
// together.
UnitTemplateData UnitTemplateData::Defaults() {
  UnitTemplateData d;
  for (int i = 0; i < kUnitKindCount; ++i) {
    UnitKindData& k = d.Kinds[static_cast<size_t>(i)];
    auto type = static_cast<CharacterType>(i);
    // The cards share one controller, and the test relies on them following the other kinds in the
    // enum: Archer gets units/Animators/Archer, Card3 gets units/Animators/Card.
    k.Animator = std::string("units/Animators/") + (i >= static_cast<int>(CharacterType::Card1) ? "Card" : kKindNames[i]);
    k.Renderers = {{"Body", std::string(kKindNames[i]) + "Body", {0.5f, 1.2f, 0.3f}, {}}};
    if (type == CharacterType::Catapult) k.AttackRotationSpeed = 2;
    if (type == CharacterType::Archer || type == CharacterType::Card2 || type == CharacterType::Card7)
      k.Points["Bow"] = {0.25f, 1.0f, 0.35f};
    if (type == CharacterType::Catapult) k.Points["Throw"] = {0, 1.4f, -0.4f};
    if (type == CharacterType::Card4 || type == CharacterType::Card8 || type == CharacterType::Card9)
      k.Points["HitPoint"] = {0, 0.2f, 1.0f};
  }
  return d;
}

// Returns nothing on the first fault and writes it to `error`, if given, with `source` in front.
// No partly read data gets out.
std::optional<UnitTemplateData> UnitTemplateData::Parse(const std::string& text, const std::string& source,
                                                        std::string* error) {
  auto fail = [&](const std::string& m) -> std::optional<UnitTemplateData> {
    if (error) *error = source + ": " + m;
    return std::nullopt;
  };
  UnitTemplateData d;  // every kind must be given in full
  std::string fault;
  // With exceptions turned off, malformed text yields a discarded value, which the next line
  // tests.
  json units = json::parse(text, nullptr, false);
  if (units.is_discarded() || !units.is_object()) return fail("not a JSON object");
  Reader ur(units, "", &fault);
  ur.Text("Tag", d.Tag);
  ur.Integer("Layer", d.Layer);
  // The range is tested only when nothing has failed so far, since after a fault the layer may
  // still hold its default.
  if (fault.empty() && (d.Layer < 0 || d.Layer > 31)) ur.Fail("Layer", json(d.Layer), "a layer from 0 to 31");
  ur.Number("AttackTurnSlack", d.AttackTurnSlack);
  // Below 90 degrees the cosine that BuildUnit takes from this stays above zero.
  if (fault.empty() && !(d.AttackTurnSlack >= 0 && d.AttackTurnSlack < 90))
    ur.Fail("AttackTurnSlack", json(d.AttackTurnSlack), "degrees from 0 to less than 90");
  ur.Object("Arrow", [&](Reader& r) { ReadPart(r, d.Arrow); });
  ur.Object("Projectile", [&](Reader& r) {
    ReadPart(r, d.Projectile);
    r.Text("HitEffect", d.ProjectileHitEffect);
  });
  ur.Object("Ice", [&](Reader& r) {
    ReadPart(r, d.Ice);
    r.Text("Shatter", d.IceShatterEffect);
  });
  const json* kinds = ur.Find("Kinds");
  if (!kinds) return fail("key \"Kinds\" is missing");
  if (!kinds->is_object()) return fail("key \"Kinds\" = " + kinds->dump() + ": expected an object");
  // Unknown names are refused, so a misspelt kind is reported by its own name rather than as a
  // missing one.
  for (auto it = kinds->begin(); it != kinds->end(); ++it)
    if (std::find(std::begin(kKindNames), std::end(kKindNames), it.key()) == std::end(kKindNames))
      return fail("key \"Kinds\".\"" + it.key() + "\": not a unit kind");
  ur.Object("Kinds", [&](Reader& kr) {
    for (int i = 0; i < kUnitKindCount && kr.Ok(); ++i) {
      if (!kr.Find(kKindNames[i])) return kr.Missing(kKindNames[i]);
      kr.Object(kKindNames[i], [&](Reader& r) { ReadKind(r, d.Kinds[static_cast<size_t>(i)]); });
    }
  });
  if (!fault.empty()) return fail(fault);
  // Runs after the fault check, so the points looked at here were all read without error. These
  // are the points BuildUnit hands to the kinds that shoot, throw or strike an area.
  for (int i = 0; i < kUnitKindCount; ++i) {
    const UnitKindData& k = d.Kinds[static_cast<size_t>(i)];
    std::string where = std::string("key \"Kinds\".\"") + kKindNames[i] + "\"";
    auto type = static_cast<CharacterType>(i);
    auto needs = [&](const char* point) { return k.Points.count(point) != 0; };
    if ((type == CharacterType::Archer || type == CharacterType::Card2 || type == CharacterType::Card7) && !needs("Bow"))
      return fail(where + ".\"Points\": a shooter needs \"Bow\"");
    if (type == CharacterType::Catapult && !needs("Throw"))
      return fail(where + ".\"Points\": the catapult needs \"Throw\"");
    if ((type == CharacterType::Card4 || type == CharacterType::Card8 || type == CharacterType::Card9) && !needs("HitPoint"))
      return fail(where + ".\"Points\": an area card needs \"HitPoint\"");
  }
  return d;
}

// Loads each kind's controller once just to prove that it can be loaded, so a bad animator name
// rejects the whole file here instead of failing later in BuildUnit.
std::optional<UnitTemplateData> UnitTemplateData::Load(std::string* error) {
  const char* path = "units/Units";
  auto text = Resources::LoadText(path, error);
  if (!text) return std::nullopt;
  auto data = Parse(*text, path, error);
  if (!data) return std::nullopt;
  for (int i = 0; i < kUnitKindCount; ++i) {
    const std::string& controller = data->Kinds[static_cast<size_t>(i)].Animator;
    std::string why;
    if (!AnimatorController::Load(controller, &why)) {
      if (error) *error = std::string(path) + ": key \"Kinds\".\"" + kKindNames[i] + "\".\"Animator\": " + why;
      return std::nullopt;
    }
  }
  return data;
}

// A failed load is logged once: the defaults are then stored like loaded data, and later calls
// return them without trying the file again.
const UnitTemplateData& UnitTemplateData::Current() {
  auto& data = Installed();
  if (!data) {
    std::string error;
    data = Load(&error);
    if (!data) {
      Log::Error("unit templates: ", error, "; using built-in defaults");
      data = Defaults();
    }
  }
  return *data;
}

// When called before the first Current, this also keeps the template file from being loaded at
// all.
void UnitTemplateData::SetCurrent(UnitTemplateData data) { Installed() = std::move(data); }

// --- building the objects

namespace {

// BuildUnit casts the result back to the concrete class by the same type, so a kind changed here
// must be changed in its switch too.
Character* AddKind(GameObject* go, CharacterType type) {
  switch (type) {
    case CharacterType::Swordman: return go->AddComponent<Stickman>();
    case CharacterType::Archer: return go->AddComponent<ArcherCharacter>();
    case CharacterType::King: return go->AddComponent<KingCharacter>();
    case CharacterType::Catapult: return go->AddComponent<CatapultCharacter>();
    case CharacterType::Card1: return go->AddComponent<Card1>();
    case CharacterType::Card2: return go->AddComponent<Card2>();
    case CharacterType::Card3: return go->AddComponent<Card3>();
    case CharacterType::Card4: return go->AddComponent<Card4>();
    case CharacterType::Card5: return go->AddComponent<Card5>();
    case CharacterType::Card6: return go->AddComponent<Card6>();
    case CharacterType::Card7: return go->AddComponent<Card7>();
    case CharacterType::Card8: return go->AddComponent<Card8>();
    case CharacterType::Card9: return go->AddComponent<Card9>();
  }
  return go->AddComponent<Stickman>();
}

UnitRenderer* AddPart(Scene& s, Transform* parent, const PartData& p) {
  GameObject* part = s.CreateObject(p.Name, parent);
  part->transform().SetLocalPosition(p.Position);
  return part->AddComponent<UnitRenderer>(p.Mesh, MaterialData{}, p.Size);
}

// Returns null when the kind has no such point, and callers pass that on or choose another parent.
Transform* AddPoint(Scene& s, Transform* parent, const UnitKindData& k, const char* name) {
  auto it = k.Points.find(name);
  if (it == k.Points.end()) return nullptr;
  GameObject* point = s.CreateObject(name, parent);
  point->transform().SetLocalPosition(it->second);
  return &point->transform();
}

UnitEffect* AddEffect(Scene& s, Transform* parent, const std::string& name) {
  return s.CreateObject(name, parent)->AddComponent<UnitEffect>(name);
}

// `fallback` is used when the template names no effect for the role.
std::string EffectName(const UnitKindData& k, const char* role, const std::string& fallback) {
  auto it = k.Effects.find(role);
  return it == k.Effects.end() ? fallback : it->second;
}

}  // namespace

// The order matters: the kind's component comes first because the later steps store their pointers
// in it, and the renderers are added before the switch, which takes the swordman's body from them.
GameObject* BuildUnit(CharacterType type, Scene& s, Transform* parent) {
  const UnitTemplateData& data = UnitTemplateData::Current();
  const UnitKindData& k = data.Kind(type);
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject(kKindNames[static_cast<int>(type)], parent);
  go->SetTag(data.Tag);
  go->SetLayer(data.Layer);
  // Units touch buildings, never each other (fights go by distance).
  if (Engine::Exists()) PhysicsWorld::Get().SetLayerCollision(data.Layer, data.Layer, false);
  Transform* root = &go->transform();

  Character* c = AddKind(go, type);
  c->Speed = k.Speed;
  c->AttackRotationSpeed = k.AttackRotationSpeed;
  // Stores the slack as a cosine, so a slack of 60 degrees becomes 0.5 and no slack becomes
  // exactly 1.
  c->AttackTurnCos = data.AttackTurnSlack > 0 ? std::cos(data.AttackTurnSlack * kDeg2Rad) : 1.0f;
  c->AttackDistance = k.AttackDistance;
  c->DamageAreaRadius = k.DamageAreaRadius;

  auto* agent = go->AddComponent<NavMeshAgent>();
  agent->radius = k.AgentRadius;
  agent->acceleration = k.AgentAcceleration;
  agent->angularSpeed = k.AgentAngularSpeed;
  // The same speed goes to the unit and to its agent, so both start out equal.
  agent->speed = k.Speed;
  c->agent = agent;

  auto* collider = go->AddComponent<CapsuleCollider>(k.ColliderRadius, k.ColliderHeight, k.ColliderCenter);
  collider->isTrigger = true;
  c->collider = collider;

  auto* animator = go->AddComponent<Animator>();
  std::string why;
  // A controller that can't be loaded is logged and the unit is still built, with an animator that
  // was given none. Data from Load has passed this check already; data from SetCurrent or the
  // defaults has not.
  if (auto controller = AnimatorController::Load(k.Animator, &why))
    animator->SetController(std::move(controller));
  else
    Log::Error("unit template ", kKindNames[static_cast<int>(type)], ": ", why);
  c->animator = animator;
  c->ListenToAnimationEvents();

  for (const PartData& p : k.Renderers) c->Renderers.push_back(AddPart(s, root, p));

  GameObject* ice = s.CreateObject("Ice", root);
  c->icePart = &ice->transform();
  c->icePartRenderer = ice->AddComponent<UnitRenderer>(data.Ice.Mesh, MaterialData{}, data.Ice.Size);
  // The ice is built with the unit but starts hidden.
  c->icePartRenderer->SetEnabled(false);
  c->iceParticleSystem = AddEffect(s, root, data.IceShatterEffect);

  switch (type) {
    case CharacterType::Swordman: {
      auto* st = static_cast<Stickman*>(c);
      // The body is the first renderer in the template, so the order of that list matters for the
      // swordman.
      st->BodyRenderer = c->Renderers.empty() ? nullptr : c->Renderers.front();
      auto* fx = go->AddComponent<StickmanEffects>();
      fx->_deadParticleSystem = AddEffect(s, root, EffectName(k, "Dead", "StickmanDead"));
      break;
    }
    case CharacterType::Archer: {
      auto* a = static_cast<ArcherCharacter*>(c);
      a->BowTransform = AddPoint(s, root, k, "Bow");
      a->ArrowTemplate = BuildArrow;
      break;
    }
    case CharacterType::Catapult: {
      auto* cat = static_cast<CatapultCharacter*>(c);
      cat->ThrowTransform = AddPoint(s, root, k, "Throw");
      cat->ProjectileTemplate = BuildCatapultProjectile;
      break;
    }
    case CharacterType::Card2: {
      auto* card = static_cast<Card2*>(c);
      card->BowTransform = AddPoint(s, root, k, "Bow");
      card->ArrowTemplate = BuildArrow;
      break;
    }
    case CharacterType::Card7: {
      auto* card = static_cast<Card7*>(c);
      card->BowTransform = AddPoint(s, root, k, "Bow");
      card->ArrowTemplate = BuildArrow;
      break;
    }
    case CharacterType::Card4:
    case CharacterType::Card8:
    case CharacterType::Card9: {
      Transform* hit = AddPoint(s, root, k, "HitPoint");
      // The effect hangs on the hit point and so moves with it; without that point it sits at the
      // unit's root.
      UnitEffect* fx = AddEffect(s, hit ? hit : root, EffectName(k, "Attack", "AreaBlow"));
      if (type == CharacterType::Card4) {
        static_cast<Card4*>(c)->HitPointTransform = hit, static_cast<Card4*>(c)->AttackParticleSystem = fx;
      } else if (type == CharacterType::Card8) {
        static_cast<Card8*>(c)->HitPointTransform = hit, static_cast<Card8*>(c)->AttackParticleSystem = fx;
      } else {
        static_cast<Card9*>(c)->HitPointTransform = hit, static_cast<Card9*>(c)->AttackParticleSystem = fx;
      }
      break;
    }
    case CharacterType::Card5:
      static_cast<Card5*>(c)->AttackParticleSystem = AddEffect(s, root, EffectName(k, "Attack", "AreaBlow"));
      break;
    default: break;
  }
  return go;
}

GameObject* BuildArrow(Scene& s, Transform* parent) {
  const UnitTemplateData& data = UnitTemplateData::Current();
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("Arrow", parent);
  auto* arrow = go->AddComponent<Arrow>();
  arrow->_meshRenderer = go->AddComponent<UnitRenderer>(data.Arrow.Mesh, MaterialData{}, data.Arrow.Size);
  return go;
}

GameObject* BuildCatapultProjectile(Scene& s, Transform* parent) {
  const UnitTemplateData& data = UnitTemplateData::Current();
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("CatapultProjectile", parent);
  auto* p = go->AddComponent<CatapultProjectile>();
  p->_meshRenderer = go->AddComponent<UnitRenderer>(data.Projectile.Mesh, MaterialData{}, data.Projectile.Size);
  p->_hitParticleSystem = AddEffect(s, &go->transform(), data.ProjectileHitEffect);
  return go;
}

// Registers a builder for each card id from 0 to 8. The id is captured by value because the loop
// variable is gone when the builder runs, and the scene is looked up at that time, so cards go to
// the scene current at the build, not at installation.
void InstallCardTemplates(GameMaterials& materials) {
  for (int id = 0; id < 9; ++id)
    materials.CardTemplates[static_cast<size_t>(id)] = [id](Transform* parent) {
      return BuildUnit(CardCharacterType(id), Scene::Current(), parent);
    };
}

}  // namespace fh
