// The translation help's looping videos on Qt Multimedia: TranslationOnboarding.cpp loads this
// plug-in at the first help page with a video, so an editor that shows none maps neither Qt
// Multimedia nor the sound server's client.
#include <QLayout>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>

// A player owned by `owner` showing its picture in a view added to `area`'s layout. The video
// repeats for as long as its page is shown: at its end it starts over. (The player's own loop
// count is not honoured by every back end.)
extern "C" __attribute__((visibility("default"))) QMediaPlayer*
quorbitMakeHelpVideoPlayer(QWidget* area, QObject* owner) {
    auto* view = new QVideoWidget(area);
    area->layout()->addWidget(view);
    auto* player = new QMediaPlayer(owner);
    player->setVideoOutput(view);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [player](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia) {
                             player->setPosition(0);
                             player->play();
                         }
                     });
    return player;
}

extern "C" __attribute__((visibility("default"))) void quorbitPlayHelpVideo(QMediaPlayer* player,
                                                                            const QString* path) {
    player->setSource(QUrl::fromLocalFile(*path));
    player->play();
}

extern "C" __attribute__((visibility("default"))) void quorbitPauseHelpVideo(QMediaPlayer* player) {
    player->pause();
}
