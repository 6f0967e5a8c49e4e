#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace sl {
class Camera;
class MeshRenderer;
class RigidBody;
class VehicleController;
}  // namespace sl

namespace game {

// The game's behaviour on the player's vehicle: its link to the course and
// the sequences that open and close a run. The level manager spawns it and
// reaches it through its ActiveVehicle.
class CarPhysics : public sl::Component {
 public:
  bool IsStop = false;
  bool IsFinish = false;
  bool IsMoveCam = false;
  bool IsEnd = false;
  std::vector<sl::Ref<sl::Object>> EndPosPoints;
  float CamSpeed = 10.0f;
  int index = 0;
  sl::Ref<sl::Object> EndPos;
  sl::Ref<sl::Object> StartPos;
  std::vector<sl::Ref<sl::Object>> StartPosPoints;
  bool IsStart = false;
  bool IsStartMoveCam = false;
  int index_Start = 0;
  float CamSpeedStart = 10.0f;
  bool IsCoin = false;
  float coin_speed = 2000.0f;
  bool IsGhostStart = false;
  std::string GhostName;
  std::vector<sl::Ref<sl::Object>> wheel;
  bool IsRecord = false;
  int Score = 0;
  int highscore = 0;
  bool IsNosCollected = false;
  bool IsNosRun = false;
  sl::Ref<sl::Object> TargetObj;
  sl::Ref<sl::Object> TargetFront;
  bool isBooster = false;
  sl::Ref<sl::Object> TempPosBox;
  float resetTime = 0.0f;
  float value = 10.0f;
  float maxVelocity = 50.0f;
  float CameraFovSpeed = 10.0f;
  sl::Ref<sl::Object> AfterBurner;
  sl::Ref<sl::Camera> mainCam;
  float minFOV = 60.0f;
  float MaxFOV = 75.0f;
  sl::Ref<sl::MeshRenderer> Brakes;
  sl::MaterialPtr LightOn;
  sl::MaterialPtr LightOff;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onTriggerEnter(sl::Object& other) override;
  void onTriggerStay(sl::Object& other) override;
  void onTriggerExit(sl::Object& other) override;

  // Hands the run to the player once the opening has ended. Started by the
  // opening components, which own it.
  sl::Seq waitForStart();
  sl::Seq waitForComplete();
  sl::Seq waitForFail();

  // Steps of the physics step, each in its own file.
  void startFlightStep(float dt);
  // Where a flight camera on `path` may stand: pulled in towards the car in
  // front of solid scenery, so no flight frame shows the inside of
  // anything. The walk itself goes on along the path.
  // `shortfall` (metres short of the path, eased back to 0) is the
  // camera's own state.
  glm::vec3 clearOfScenery(const glm::vec3& path, float& shortfall, float dt);
  struct FlightCam {
    glm::vec3 path{0.0f};   // where the walk has got to
    glm::vec3 shown{0.0f};  // where the camera was put
    bool placed = false;
    float shortfall = 0.0f;
  };
  // The walk's position: the path, unless someone else moved the camera.
  static glm::vec3& pathOf(FlightCam& f, const sl::Object& cam);
  void show(FlightCam& f, sl::Object& cam, float dt);
  FlightCam startFlight_, endFlight_;
  void endFlightStep(float dt);
  void nosRefillStep(float dt);
  void nitroStep(float dt);
  void boosterStep(float dt);

  // Ghost hooks; the recorders plug in behind them.
  void StartRecording();
  void StopRecording();
  void PlayRecordingStart();
  // The rival ghost, if the level has one, starts with the hand-over.
  void PlayRivalStart();
  void PlayRecording();
  // The ghost's part of the first frame, and the ghost car's colour while the
  // player overlaps it.
  void ghostFirstFrame();
  void ghostOverlap(bool inside);

  sl::VehicleController* controller() const;
  sl::RigidBody* body() const { return body_.get(); }

 private:
  void coinIconStep(float dt);
  void onFinish();
  void onCoin(sl::Object& coin);
  sl::Ref<sl::RigidBody> body_;
};

// The platform's vector equality: squared distance below 1e-10.
bool sameSpot(const glm::vec3& a, const glm::vec3& b);
// Moves `from` towards `to` by at most `maxDistance`.
glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance);

}  // namespace game
