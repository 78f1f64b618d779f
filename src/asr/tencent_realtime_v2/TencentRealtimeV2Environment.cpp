#include "TencentRealtimeV2Environment.h"

#include "services/PermissionManager.h"
#include "util/AppConfig.h"

TencentRealtimeV2Environment TencentRealtimeV2Environment::standard()
{
    return TencentRealtimeV2Environment{
        .host = AppConfig::current().realtimeHost,
        .requestMicrophonePermission = [](std::function<void(bool)> answer) {
            PermissionManager::requestMicrophonePermission(std::move(answer));
        },
    };
}
