// Port entries of the user modules: the wearer's profile, heart-rate zones, user settings and
// today's activity with its goals and history. Each getter answers whether the value is
// available and writes it.
#pragma once

#include <cstdint>

bool Ov_Tolvaport_UserProfile_GetAge(uint32_t *out);
bool Ov_Tolvaport_UserProfile_GetHeight(uint32_t *out); // millimetres
bool Ov_Tolvaport_UserProfile_GetGender(int32_t *out);  // 0 male, other female
bool Ov_Tolvaport_UserProfile_GetWeight(uint32_t *out); // tenths of a kilogram
bool Ov_Tolvaport_UserProfile_GetBmr(uint32_t *out);    // kilocalories per day
bool Ov_Tolvaport_UserProfile_GetRestingHeartRate(uint32_t *out);
bool Ov_Tolvaport_UserProfile_GetStrideWalk(uint32_t *out); // millimetres
bool Ov_Tolvaport_UserProfile_GetStrideRun(uint32_t *out);
// The zone of the heart rate, 1 to 4; 0 without the user-profile permission, 5 past the zones.
uint32_t Ov_Tolvaport_HeartRate_GetZone(uint8_t bpm);
bool Ov_Tolvaport_HeartRate_HasCustomZones();
bool Ov_Tolvaport_Settings_GetPoolLength(double *out_metres);

// Today's activity, local or adjusted by the phone.
bool Ov_Tolvaport_Activity_GetSteps(bool adjusted, int32_t *out);
bool Ov_Tolvaport_Activity_GetDistance(bool adjusted, int32_t *out); // metres
bool Ov_Tolvaport_Activity_GetCalories(bool adjusted, int32_t *out);
bool Ov_Tolvaport_Activity_GetElevationGain(bool adjusted, int32_t *out); // floors
bool Ov_Tolvaport_Activity_GetActiveMinutes(bool adjusted, int32_t *out);
bool Ov_Tolvaport_Goals_GetSteps(int32_t *out);
bool Ov_Tolvaport_Goals_GetDistance(int32_t *out);
bool Ov_Tolvaport_Goals_GetCalories(int32_t *out);
bool Ov_Tolvaport_Goals_GetElevationGain(int32_t *out);
bool Ov_Tolvaport_Goals_GetActiveMinutes(int32_t *out);
bool Ov_Tolvaport_Goals_GetPrimary(int32_t *out); // 0 steps .. 4 active minutes
void Ov_Tolvaport_Goals_Register();
void Ov_Tolvaport_Goals_Unregister();

// One history record: distance (metres), calories, steps, floors, average and resting heart
// rate; -1 is absent.
struct tOvJsActivityRecord {
    int32_t distance;
    int32_t calories;
    int32_t steps;
    int32_t floors;
    int32_t average_heart_rate;
    int32_t resting_heart_rate;
};
// The newest records first: at most 60 minutes, or at most 6 days.
bool Ov_Tolvaport_Activity_ReadMinutes(tOvJsActivityRecord *records, uint32_t count);
bool Ov_Tolvaport_Activity_ReadDays(tOvJsActivityRecord *records, uint32_t count);
