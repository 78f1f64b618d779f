#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

// Makes the onboarding's view model for a presenter that shows the onboarding from its QML file
// alone (the settings page), as PermissionOnboardingModels.make(initialStep, owner).
class PermissionOnboardingModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A new model with the application's permission reads, owned by `owner`.
    Q_INVOKABLE QObject* make(const QString& initialStep, QObject* owner) const;
};
