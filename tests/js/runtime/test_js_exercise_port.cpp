// The exercise port's statistics over set clock times: the totals of a walk do not depend on how
// often they are read, a paused exercise does not move, and a new exercise starts from zero.
#include <vector>

#include "js/runtime/ov_jsapi_exercise_private.h"
#include "js_script_fixture.h"

namespace {

uint64_t s_now;
uint64_t prv_clock() {
    return s_now;
}

struct Totals {
    double active, distance, steps, elevation, calories, average_speed;
    bool operator==(const Totals &o) const {
        return active == o.active && distance == o.distance && steps == o.steps &&
               elevation == o.elevation && calories == o.calories &&
               average_speed == o.average_speed;
    }
};

Totals prv_totals() {
    auto v = [](eOvExerciseStat s) { return Ov_Tolvaport_Exercise_Get(s).value; };
    return {v(kOvExerciseStatActiveTime), v(kOvExerciseStatDistance),
            v(kOvExerciseStatSteps),      v(kOvExerciseStatElevationGain),
            v(kOvExerciseStatCalories),   v(kOvExerciseStatSpeedAverage)};
}

class JsExercisePort : public JsScriptTest {
  protected:
    void SetUp() override {
        JsScriptTest::SetUp();
        Ov_Tolvaport_Exercise_SetClock(prv_clock);
        Ov_Tolvaport_Exercise_Init(true, false, false);
    }
    void TearDown() override {
        Ov_Tolvaport_Exercise_Deinit();
        Ov_Tolvaport_Exercise_SetClock(nullptr);
        JsScriptTest::TearDown();
    }
    // A walk from 1000 ms to the end, read at each of the given times on the way.
    Totals Walk(uint64_t end, const std::vector<uint64_t> &reads) {
        Ov_Tolvaport_Exercise_Configure(kOvExerciseWalk, 25);
        s_now = 1000;
        Ov_Tolvaport_Exercise_Start();
        for (uint64_t t : reads) {
            s_now = t;
            prv_totals();
        }
        s_now = end;
        return prv_totals();
    }
};

TEST_F(JsExercisePort, TotalsDoNotDependOnHowOftenTheyAreRead) {
    const uint64_t end = 1000 + 600000; // ten minutes
    Totals once = Walk(end, {});
    std::vector<uint64_t> every_7ms;
    for (uint64_t t = 1007; t < end; t += 7) every_7ms.push_back(t);
    Totals often = Walk(end, every_7ms);
    EXPECT_TRUE(once == often) << once.distance << " " << often.distance << " " << once.steps << " "
                               << often.steps;
    EXPECT_EQ(once.active, 600000);
    // A walk at the substitute pulse averages 0.5 x (1 + 11/150 x 74.5) m/s.
    EXPECT_NEAR(once.distance, 600 * 0.5 * (1 + 11.0 / 150 * 74.5), 1.0);
    EXPECT_EQ(once.steps, (double)(uint32_t)(once.distance / 0.8)) << once.distance;
    EXPECT_EQ(once.calories, 30); // 600 s at the default 100 beats
    EXPECT_EQ(once.elevation, 2); // 1.25 m per km
}

TEST_F(JsExercisePort, APausedExerciseStandsStillAndANewOneStartsFresh) {
    Totals walked = Walk(61000, {30000});
    Ov_Tolvaport_Exercise_Pause(false);
    s_now = 500000;
    EXPECT_TRUE(prv_totals() == walked);
    Ov_Tolvaport_Exercise_Resume(false);
    s_now = 501000;
    EXPECT_EQ(prv_totals().active, walked.active + 1000);
    Ov_Tolvaport_Exercise_Stop();

    // A new exercise: nothing of the walk carries over.
    Ov_Tolvaport_Exercise_Configure(kOvExerciseSwim, 50);
    s_now = 600000;
    Ov_Tolvaport_Exercise_Start();
    Totals fresh = prv_totals();
    EXPECT_EQ(fresh.active, 0);
    EXPECT_EQ(fresh.distance, 0);
    EXPECT_EQ(fresh.steps, 0);
    EXPECT_EQ(fresh.calories, 0);
    s_now = 600000 + 3600000;
    double metres = Ov_Tolvaport_Exercise_Get(kOvExerciseStatDistance).value;
    EXPECT_EQ(Ov_Tolvaport_Exercise_Get(kOvExerciseStatSwimLengths).value,
              (double)((uint32_t)(metres - 0.5) / 50));
    // Without a heart-rate reading there is no heart rate to report.
    EXPECT_FALSE(Ov_Tolvaport_Exercise_Get(kOvExerciseStatHeartRateCurrent).known);
    EXPECT_FALSE(Ov_Tolvaport_Exercise_Get(kOvExerciseStatHeartRateAverage).known);
}

TEST_F(JsExercisePort, SwimLengthsOfOtherTypesAreZero) {
    Walk(1000 + 3600000, {});
    EXPECT_EQ(Ov_Tolvaport_Exercise_Get(kOvExerciseStatSwimLengths).value, 0);
}

} // namespace
