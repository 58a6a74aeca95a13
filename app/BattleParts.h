#pragma once
// The subsystems a battle is made of, wired together once per process before
// a gameplay scene is built: the templates each one installs on the level and
// what each one adds to the battle scene. Every command that runs battles
// calls it; each subsystem adds its own line to BattleParts.cpp.
namespace fh::app {

void InstallBattleParts();

}  // namespace fh::app
