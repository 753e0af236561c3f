# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# The per-tag count as a user would script it with awk: the same line rule
# as the program, the same "Result.skv" lines on standard output. Run it
# with LC_ALL=C so that toupper maps a-z only and bytes pass unchanged.
BEGIN { RS = "\r\n|\r|\n" }
{
    rest = substr($0, 20)
    sub(/^ +/, "", rest)
    sub(/ +$/, "", rest)
    first = index(rest, ":")
    if (first == 0) next
    field = substr(rest, first + 1)
    second = index(field, ":")
    if (second) field = substr(field, 1, second - 1)
    sub(/^ +/, "", field)
    space = index(field, " ")
    if (space) field = substr(field, 1, space - 1)
    word = toupper(field)
    if (word == "INACTIVE") kind = 1
    else if (word == "ACTIVE") kind = 2
    else if (word == "ACKNOWLEDGED") kind = 3
    else next
    # The hour colon is the first ":" with another three places on.
    if (!match(rest, /:..:/)) next
    tag = substr(rest, RSTART + 6)
    sub(/^ +/, "", tag)
    tag = toupper(tag)
    if (!(tag in seen)) { seen[tag] = 1; order[++tags] = tag }
    count[tag, kind]++
}
END {
    for (i = 1; i <= tags; i++) {
        tag = order[i]
        printf "'%s;%d;%d;%d\r\n", tag, count[tag, 1], count[tag, 2], count[tag, 3]
    }
}
