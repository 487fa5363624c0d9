#pragma once

#include "Common/Effects/BaseEffect.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The reviewer's look at the effects: a picture with effects applied as the editor applies
// them (each with its built-in settings, over the canvas as it stands), drawn by the editor's
// document renderer.
namespace EffectsRender {

// The names `--effects` takes, in the order the usage lists them.
QStringList effectNames();

struct Options {
    QString input;
    QString output;
    QStringList effects;
    double scale = 1;
};

// Reads the command line (without the program's name); nullopt with `error` set on a fault.
std::optional<Options> parseArguments(const QStringList& arguments, QString* error);

// The effect a name stands for with its built-in settings; null for an unknown name.
EffectRef makeEffect(const QString& name);

// `picture` with `effects` applied in turn, drawn at `scale`; a null image with `error` set
// when it cannot be drawn (an empty picture, or one the effects would grow beyond the image
// limits). `metadataFile` gives the capture information its values.
QImage render(const QImage& picture, const QStringList& effects, double scale,
              const QString& metadataFile, QString* error);

// Reads, draws and writes; the output file is replaced whole or left as it was.
bool run(const Options& options, QString* error);

// The usage line.
QString usage();

} // namespace EffectsRender
