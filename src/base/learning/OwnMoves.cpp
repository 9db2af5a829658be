/*
 * Tells whether a move was Pindle's own by looking for the same stored source and target, either
 * in moveintent at any age or in movejournal with moved_at no older than 60 seconds.
 */
#include "learning/OwnMoves.h"

#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/DateTime.h"

namespace OwnMoves {

bool made_by_pindle(const Path &source, const Path &target)
{
    const QByteArray from = ActionJournal::stored_path(source);
    const QByteArray to = ActionJournal::stored_path(target);
    // Example: a journal row written 90 seconds ago no longer counts, so the same move made by
    // hand now is learned.
    const QString since = DateTime::from(QDateTime::currentDateTime().addSecs(-60)).text();
    return Database::connection()
        .value(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"moveintent\" WHERE \"source\" = ? AND \"target\" = ?) "
                              "OR EXISTS (SELECT 1 FROM \"movejournal\" WHERE \"source\" = ? AND \"target\" = ? "
                              "AND \"moved_at\" >= ?)"),
               {from, to, from, to, since})
        .toBool();
}

}  // namespace OwnMoves
