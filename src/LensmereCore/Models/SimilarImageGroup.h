#pragma once
// One group of near-identical images found by the similarity scan: the seed first, then the other
// members in input order. Built fresh by every scan (a new id each time) and never stored.
// Value type; safe from any thread.
#include <QString>
#include <QStringList>
#include <QUuid>

struct SimilarImageGroup {
    QUuid id;
    QStringList urls;               // standardized paths; at least two
    bool isExactDuplicate = false;  // every member's hash equals the seed's
    int maxHammingDistance = 0;     // largest distance from the seed to another member

    friend bool operator==(const SimilarImageGroup&, const SimilarImageGroup&) = default;
};
