/*
 * Builds a TPlannerLayout for three characters' training queues on a five-day axis and checks the
 * geometry that comes out: ticks, midnights, rows, bars and agenda boxes. The fixture sets up
 * characters, agenda and options; a test changes these and calls Build again, since the results
 * reflect the last Build. Positions are whole pixels that follow from one scale, 240 pixels a day.
 * Lookups by position, BarAt and CursorText, work on what Build laid out.
 */
#include "notify/agendalist.h"
#include "notify/plannerlayout.h"

#include "../model/characterworld.h"

#include <gtest/gtest.h>

namespace {
class PlannerLayoutTest : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the world exists before it is asked for
    // characters.
    PlannerLayoutTest()
    {
        for (const char *name : {"Ann", "Bob", "Cy"}) {
            // The size is read before the push, so the ids are 1000, 1001 and 1002.
            characters.push_back(world.character(QString::fromLatin1(name), 1000 + int(characters.size())));
            characters.back()->baseAttributes = TAttributes{10, 10, 10, 10, 10};
        }
        // Ann: a helper (Gunnery for Motion Prediction) and a step of her own; Bob: nothing; Cy: one step.
        characters[0]->queue.AddToQueue(QStringLiteral("Motion Prediction"), 2, -1);
        characters[0]->queue.RebuildQueue();
        characters[2]->queue.AddToQueue(QStringLiteral("Navigation"), 3, -1);
        for (auto &c : characters)
            list << c.get();
        // 140 pixels are margin, 120 left of the axis and 20 right of it. The axis itself is 1200
        // pixels wide, which makes 86400 / 240 = 360 seconds a pixel.
        options.width = 140 + 5 * 240; // 240 pixels a day
        options.days = 5;
        options.now = TDateTime::now();
        // The options hold a pointer, so entries a test adds to the agenda later are seen by its
        // next Build.
        options.agenda = &agenda;
    }

    CharacterWorld world;
    std::vector<std::unique_ptr<TCharacter>> characters;
    // Plain pointers into characters, which owns the objects. Their order is the order of the
    // rows.
    QList<TCharacter *> list;
    TAgendaList agenda;
    TPlannerLayout::Options options;
    TPlannerLayout layout;
};
} // namespace

TEST_F(PlannerLayoutTest, axisTicksLabelsAndMidnights)
{
    layout.Build(options, list);
    EXPECT_DOUBLE_EQ(layout.secondsPerPixel(), 360.0);
    EXPECT_EQ(layout.labelEvery(), 1);
    // Hourly ticks ten pixels apart, a day tick every 240 pixels with its number.
    ASSERT_EQ(layout.ticks().size(), 5u * 24u);
    // The first tick stands one hour after the start, not at it: 120 + 3600 / 360 = 130. Index 47
    // is therefore hour 48, the end of day 2.
    EXPECT_EQ(layout.ticks().front().x, 130);
    const TPlannerTick &day2 = layout.ticks().at(47);
    EXPECT_TRUE(day2.day);
    EXPECT_EQ(day2.x, 120 + 480);
    EXPECT_EQ(day2.dayNumber, 2);
    EXPECT_TRUE(day2.labelled);
    // Noon: the first midnight is twelve hours (120 pixels) away, then one every day.
    ASSERT_EQ(layout.midnights().size(), 5u);
    EXPECT_EQ(layout.midnights().front(), 240);
    EXPECT_EQ(layout.midnights().at(1), 480);

    // Narrower days space the labels further apart: 40 pixels a day gives one label in 3 days. The
    // last row is narrower than the margins and asks for 0 days, so it checks that Build copes
    // with no axis width.
    const struct {
        int width;
        int days;
        int every;
        bool labels;
    } cases[] = {{140 + 30 * 40, 30, 3, true}, {140 + 2 * 60, 2, 2, false}, {100, 0, 500, true}};
    for (const auto &c : cases) {
        options.width = c.width;
        options.days = c.days;
        layout.Build(options, list);
        EXPECT_EQ(layout.labelEvery(), c.every) << c.width;
        const bool anyLabel = std::any_of(layout.ticks().begin(), layout.ticks().end(),
                                          [](const TPlannerTick &t) { return t.labelled; });
        // Labels appear only if their interval is shorter than the days shown. 3 of 30 passes, 2
        // of 2 does not, and 500 of 5 does not either.
        EXPECT_EQ(anyLabel, c.labels && c.every < layout.days()) << c.width;
    }
    EXPECT_EQ(layout.days(), 5) << "0 days is taken as 5";

    EXPECT_EQ(TPlannerLayout::DaysText(1), QStringLiteral("1 day"));
    EXPECT_EQ(TPlannerLayout::DaysText(2), QStringLiteral("2 days"));
    EXPECT_EQ(TPlannerLayout::FitDays(0), 1);
    // 2.6 days need 3 whole days, and one more is added, giving 4. A zero length gives 1 in the
    // same way.
    EXPECT_EQ(TPlannerLayout::FitDays(qint64(2.6 * 86400)), 4);
    EXPECT_EQ(TPlannerLayout::HeightFor(3), 60 + 54);
}

TEST_F(PlannerLayoutTest, rowsBarsColoursAndHitTests)
{
    layout.Build(options, list);
    ASSERT_EQ(layout.rows().size(), 2u) << "Bob's empty queue is left out";
    EXPECT_FALSE(layout.hasScheduleRow());
    const TPlannerRow &ann = layout.rows().at(0);
    EXPECT_EQ(ann.character->name, QStringLiteral("Ann"));
    EXPECT_EQ(ann.top, TPlannerLayout::kRowsTop);
    EXPECT_EQ(layout.rows().at(1).top, TPlannerLayout::kRowsTop + 18);
    ASSERT_EQ(ann.bars.size(), 2u);
    EXPECT_EQ(ann.bars[0].label, QStringLiteral("Gunnery"));
    EXPECT_EQ(ann.bars[0].color, options.colours.helper);
    EXPECT_EQ(ann.bars[1].color, options.colours.skill);
    EXPECT_EQ(ann.bars[0].rect.left(), 120);
    // The second bar starts at the right edge recorded in the first step's barRect, so consecutive
    // steps leave no gap.
    EXPECT_EQ(ann.bars[1].rect.left(), ann.bars[0].step->barRect.right);
    const std::vector<qint64> seconds = characters[0]->queue.AllStepSeconds();
    EXPECT_EQ(ann.totalSeconds, seconds[0] + seconds[1]);
    EXPECT_EQ(layout.longestQueue(), std::max(ann.totalSeconds, layout.rows().at(1).totalSeconds));

    const TPlannerRow *row = nullptr;
    // BarAt returns the bar and reports its row through the second argument. The misses below are
    // one pixel left of the axis and a point above the rows.
    const TPlannerBar *hit = layout.BarAt(QPoint(121, ann.top + 5), &row);
    ASSERT_TRUE(hit);
    EXPECT_EQ(row, &ann);
    EXPECT_EQ(TQueue::BarHint(*hit->step), QStringLiteral("Gunnery training from 0 to 2"));
    EXPECT_FALSE(layout.BarAt(QPoint(119, ann.top + 5)));
    EXPECT_FALSE(layout.BarAt(QPoint(121, 5)));

    // Now Bob gets a row too. The references taken above belong to the previous build and are not
    // used past this point.
    options.hideEmptyQueues = false;
    layout.Build(options, list);
    EXPECT_EQ(layout.rows().size(), 3u);
    EXPECT_EQ(layout.contentHeight(), 60 + 3 * 18);
}

TEST_F(PlannerLayoutTest, scheduleRowAndBlockedBars)
{
    const TDateTime now = options.now;
    // The moment Ann's first step finishes. TDateTime counts in days, hence the division; the 0.01
    // used below is 14.4 minutes either way.
    const TDateTime annFirst = now + double(characters[0]->queue.AllStepSeconds()[0]) / kSecondsPerDay;
    // An entry around Ann's first finish, one started yesterday (cut at now), one beyond the days shown.
    auto around = std::make_unique<TAgendaItem>();
    around->setStart(annFirst - 0.01);
    around->setEnd(annFirst + 0.01);
    around->description = QStringLiteral("busy");
    agenda.add(std::move(around));
    auto running = std::make_unique<TAgendaItem>();
    running->setStart(now - 1);
    running->setEnd(now + 1.0 / 24);
    agenda.add(std::move(running));
    auto later = std::make_unique<TAgendaItem>();
    later->setStart(now + 6);
    later->setEnd(now + 7);
    agenda.add(std::move(later));

    layout.Build(options, list);
    EXPECT_TRUE(layout.hasScheduleRow());
    // The schedule takes the first row's place and pushes the characters down by one row height,
    // 18 pixels.
    EXPECT_EQ(layout.rows().at(0).top, TPlannerLayout::kRowsTop + 18);
    ASSERT_EQ(layout.boxes().size(), 2u);
    EXPECT_EQ(layout.boxes().at(0).rect.left(), 120) << "started yesterday: cut at now";
    // The entry ends an hour from now, which is 3600 / 360 = 10 pixels.
    EXPECT_EQ(layout.boxes().at(0).rect.right(), 120 + 10);
    EXPECT_EQ(layout.boxes().at(1).label, QStringLiteral("busy"));
    EXPECT_EQ(layout.boxes().at(1).color, TAgendaItem::kDefaultColor);
    // A bar is blocked when its finish falls inside a blocking entry. The second bar begins inside
    // "busy" but ends after it, so it stays unblocked.
    EXPECT_TRUE(layout.rows().at(0).bars.at(0).blocked);
    EXPECT_FALSE(layout.rows().at(0).bars.at(1).blocked);

    agenda.at(1)->blocking = false; // "busy" sorts second now
    layout.Build(options, list);
    // The entry running since yesterday still overlaps the start of this bar, which shows that
    // overlap alone does not block.
    EXPECT_FALSE(layout.rows().at(0).bars.at(0).blocked) << "drawn, but never blocks";
    EXPECT_EQ(layout.boxes().size(), 2u);

    options.testBlocked = false;
    // Blocking is switched back on so that testBlocked alone explains the unblocked bar.
    agenda.at(1)->blocking = true;
    layout.Build(options, list);
    EXPECT_FALSE(layout.rows().at(0).bars.at(0).blocked);
}

TEST_F(PlannerLayoutTest, cursorTextOnTheAxisOnly)
{
    layout.Build(options, list);
    // CharacterWorld's clock: Monday 3 March 2008, 12:00; 100 pixels are 10 hours.
    EXPECT_EQ(layout.CursorText(220), QStringLiteral("10h (Mon 3 Mar 22:00)"));
    // 246 pixels are 88560 seconds: one day and 2160 seconds, or 36 minutes.
    EXPECT_EQ(layout.CursorText(120 + 240 + 6), QStringLiteral("1d 36m (Tue 4 Mar 12:36)"));
    EXPECT_TRUE(layout.CursorText(119).isEmpty());
    // The axis ends 20 pixels before the right edge, so this is the first pixel past it.
    EXPECT_TRUE(layout.CursorText(options.width - 19).isEmpty());
}
