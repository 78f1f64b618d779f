/*
 * Builds the application's own set of session dependencies from the current configuration and the
 * shared managers.
 */
#include "TencentRealtimeV2Environment.h"

#include "asr/MicrophoneLiveAudioSource.h"
#include "services/HotWordManager.h"
#include "services/PermissionManager.h"
#include "util/AppConfig.h"

TencentRealtimeV2Environment TencentRealtimeV2Environment::standard()
{
    // Members not named here keep their defaults: no extra certificates, a 300 ms tail and 10 s
    // for the final result.
    return TencentRealtimeV2Environment{
        .host = AppConfig::current().realtimeHost,
        .makeAudioSource = [] { return MicrophoneLiveAudioSource::forChosenDevice(); },
        .requestMicrophonePermission = [](std::function<void(bool)> answer) {
            PermissionManager::requestMicrophonePermission(std::move(answer));
        },
        // The manager keeps no fallback words, so its cached list is always the user's.
        .hotwordList = [](std::function<void(std::optional<QString>)> answer) {
            HotWordManager& manager = HotWordManager::shared();
            // The words are read when the wait ends, not when it begins, so a load finishing
            // meanwhile is included.
            manager.whenFirstLoadEnds(HotWordManager::FirstLoadWait, [&manager, answer = std::move(answer)] {
                answer(HotWordManager::realtimeHotwordList(manager.cachedHotWords()));
            });
        },
    };
}
