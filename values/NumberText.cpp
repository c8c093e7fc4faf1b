#include "values/NumberText.h"

#include <QLocale>

namespace brenko {

// Interim form; the locale profile replaces the fixed "," separator.
QString NumberToText(double v) {
    QString s = QString::number(v, 'g', 15);
    return s.replace(u'.', u',');
}

QString SingleToText(float v) {
    QString s = QString::number(double(v), 'g', 7);
    return s.replace(u'.', u',');
}

bool TextToNumber(const QString& text, double& out) {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

}  // namespace brenko
