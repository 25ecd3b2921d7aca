// SPDX-License-Identifier: GPL-3.0-or-later
// The wave player: a file it cannot play gives the beep, and the call returns.
#include "GuiSupport.h"
#include "app/SoundEffectPlayer.h"

#include <QTest>

using namespace pellor;
using namespace pellor::test;

class SoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void unplayableFiles_beep() {
        TempPrefix prefix;
        const auto damaged =
            TempPrefix::writeFile(prefix.path() / "damaged.wav", "RIFF....WAVEfmt ");
        int beeps = 0;
        SoundEffectPlayer player([&] { ++beeps; });
        player.playWave(damaged);
        player.playWave(prefix.path() / "missing.wav");
        QCOMPARE(beeps, 2);
    }
};

QTEST_MAIN(SoundTest)
#include "SoundTest.moc"
