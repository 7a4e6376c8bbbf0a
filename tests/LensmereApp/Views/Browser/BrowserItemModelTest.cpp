// The grid's rows follow the shown indices by removing and inserting the runs that changed, so the rows that
// stay keep their delegates; the model tester checks every signal against the rows it announces.
#include "LensmereApp/Views/Browser/BrowserBridge.h"
#include "LensmereApp/Views/Browser/BrowserItemModel.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

TEST(BrowserItemModel, ChangesOfTheShownIndicesArriveAsRunsNeverAsAReset) {
    struct Case {
        QList<int> from, to;
        int removals, insertions;  // signals, one per run
    };
    const QList<Case> cases{
        {{0, 1, 2, 3, 4}, {1, 3}, 3, 0}, {{}, {0, 1, 2}, 0, 1},           {{0, 1, 2}, {}, 1, 0},
        {{0, 2, 4}, {1, 2, 3}, 2, 2},    {{5, 6}, {0, 1, 5, 6, 9}, 0, 2}, {{0, 1, 2, 3}, {0, 1, 2, 3}, 0, 0},
        {{1, 2, 3}, {4, 5}, 1, 1},
    };
    for (const Case& c : cases) {
        BrowserBridge bridge;
        BrowserItemModel model(&bridge);
        model.resetIndices(c.from);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setIndices(c.to);
        EXPECT_EQ(model.indices(), c.to);
        EXPECT_EQ(resets.size(), 0);
        EXPECT_EQ(removed.size(), c.removals) << c.from.size() << " -> " << c.to.size();
        EXPECT_EQ(inserted.size(), c.insertions) << c.from.size() << " -> " << c.to.size();
        for (int row = 0; row < c.to.size(); ++row)
            EXPECT_EQ(model.data(model.index(row), BrowserItemModel::FolderIndexRole).toInt(), c.to[row]);
    }
}
