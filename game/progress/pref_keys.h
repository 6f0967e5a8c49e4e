#pragma once

#include <string>
#include <string_view>

// Every key the game keeps in the store. No other code spells a key: a typo
// here would silently start a new, empty value in every saved game.
//
// Unless noted, a missing key reads 0, 0.0 or "". Flags are ints, 1 = set.
// Numbered keys join prefix, decimal number and suffix with nothing between:
// n is a 1-based level number, i a 0-based vehicle index, j a 0-based colour.
namespace game::keys {

// Level progress
inline constexpr std::string_view Level = "Level";                  // int: level being played, 1..30
inline constexpr std::string_view UnlockedLevel = "UnlockedLevel";  // int: highest startable level, 1..30 (31 right after finishing 30); level list turns 0 into 1
inline constexpr std::string_view Recorded = "Recorded";            // int flag: a level was completed or failed; ghosts play from then on

// Cash and level earnings
inline constexpr std::string_view Earning = "Earning";              // int: cash balance
inline constexpr std::string_view LastStoredEar = "LastStoredEar";  // int: balance before the latest level total (count-up start)
inline constexpr std::string_view EarnSpeed = "EarnSpeed";          // int: cash per second of the latest result count-up
inline constexpr std::string_view FirstAttempt = "FirstAttempt";    // int flag: first-time bonus claimed

// Rewarded ads
inline constexpr std::string_view FreeCash = "FreeCash";                    // int flag, read with default 0: a free-cash ad waits for its payout
inline constexpr std::string_view IsFreeCash = "IsFreeCash";                // string: "Yes" once a free-cash ad was requested
inline constexpr std::string_view Earn1000 = "Earn1000";                    // int: next free-cash payout, 1 = 1000, 0 = 100
inline constexpr std::string_view GamePlayReward = "GamePlayReward";        // int: a free-cash payout needs 0
inline constexpr std::string_view DoubleDailyReward = "DoubleDailyReward";  // int flag: the pending ad pays the daily reward again
inline constexpr std::string_view DailyReward = "dailyReward";              // int: daily reward claimed last (lower-case d)

// Garage and paint
inline constexpr std::string_view Vehicle = "Vehicle";  // int: index i of the vehicle driven

// Settings
inline constexpr std::string_view FirstRunSet = "FirstRunSet";                // int flag: first-run defaults applied
inline constexpr std::string_view ClickChange = "ClickChange";                // float: click volume 0..1, first-run 1.0
inline constexpr std::string_view MusicChange = "MusicChange";                // float: music volume 0..1, first-run 0.5
inline constexpr std::string_view Controls = "Controls";                      // int: 0 touch buttons, 1 steering wheel, 2 tilt; read with default 0
inline constexpr std::string_view ControlDirection = "ControlDirection";      // int: 0 left-hand, 1 right-hand controls
inline constexpr std::string_view SteerSens = "SteerSens";                    // float: tilt sensitivity 1..5; 0.0 = use the controller's own
inline constexpr std::string_view Graphics = "Graphics";                      // int: quality 0 low, 1 medium, 2 high
inline constexpr std::string_view SoundGame = "SoundGame";                    // int: 0 music on, 1 music off
inline constexpr std::string_view IsLanguageSelected = "isLanguageSelected";  // int flag, read with default 0
inline constexpr std::string_view SelectedLanguage = "SelectedLanguage";      // int: language list index, read with default 0

// Profile and game services
inline constexpr std::string_view Login = "login";                // int flag, read with default 0: name or avatar given, skip the profile dialog
inline constexpr std::string_view PlayerName = "playerName";      // string: never empty once written
inline constexpr std::string_view UserAvatar = "userAvatar";      // int: avatar index, read with default 0
inline constexpr std::string_view WasUserLogin = "wasUserLogin";  // int: written 0 on sign-out; nothing reads it

// First-time guidance and notices
inline constexpr std::string_view PolicyTut = "PolicyTut";          // int flag: garage privacy notice accepted
inline constexpr std::string_view Privacy = "Privacy";              // int flag: privacy policy opened or accepted
inline constexpr std::string_view LevelBtnClick = "LevelBtnClick";  // int flag: level-button hint done
inline constexpr std::string_view PlayBtnClick = "PlayBtnClick";    // int flag: play-button hint done
inline constexpr std::string_view GameTutorial = "GameTutorial";    // int flag: in-level tutorial closed

// Rating, game mode and scene hand-over
inline constexpr std::string_view RateUs = "RateUs";          // int flag, read with default 0: went to the store page; never ask again
inline constexpr std::string_view RateShown = "RateShown";    // int: completion bookkeeping guard, 0 at level start, 1 after the first check
inline constexpr std::string_view FromSplash = "FromSplash";  // int flag: the garage is entered from the splash scene
inline constexpr std::string_view Mode = "Mode";              // string: game mode; nitro physics acts only for CareerMode; never written
inline constexpr std::string_view GamePlay = "GamePlay";      // int 1 or string "NotGame"; nothing reads it

// The one value of "Mode" anything tests for.
inline constexpr std::string_view CareerMode = "CareerMode";

// Per level n (1-based)
std::string StarsIn(int n);            // int: stars of the latest completion, 1..3; 0 = never completed
std::string TimeInMission(int n);      // float: seconds to the finish of the latest completion; 0.0 = never
std::string LastTimeInMission(int n);  // float: best completion time shown by the level list; 0.0 = none
std::string HighPoint(int n);          // int: checkpoint score of the latest run
std::string Highscore(int n);          // int: checkpoint score of the stored ghost run

// Per level n and vehicle i: the best split times ever of a completed run,
// seconds from the hand-over; missing = none yet. k is the 1-based
// checkpoint in course order. The game's own keys (not the phone game's).
std::string SplitBest(int n, int i, int k);  // float: best time to checkpoint k
std::string SplitBestFinish(int n, int i);   // float: best time to the finish line

// The game's own: adaptive resolution (1 on, the default; 0 off).
inline constexpr std::string_view AdaptiveResolution = "AdaptiveResolution";  // int

// Per vehicle i (0-based) and colour j (0-based)
std::string Car(int i);                  // int flag: vehicle i owned ("Car0" is always written 1)
std::string CarColor(int i, int j);      // int flag: colour j bought for vehicle i (colour 0 written 1)
std::string CarColorIndex(int i);        // int: colour j applied to vehicle i
std::string PaintCarTexture(int i);      // int: paint texture index applied to vehicle i

}  // namespace game::keys
