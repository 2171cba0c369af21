#!/usr/bin/env python3
"""Writes an application folder with many stored characters, for measuring the program at scale.

    tools/make_character_folder.py OUT_DIR [--characters 50] [--skills 120] [--queue 100]
        [--accounts 1] [--skills-xml data/skills.xml] [--training-left SECONDS]

OUT_DIR gets settings.dat (accounts, characters, one queue section per character) and XML/ with each
character's sheet and training document, as the program itself stores them after an update; no game
site is needed. Every character trains one of its skills to the next level, ending at most --training-left seconds
after the moment the folder is written and at most half-way through the level (GMT in the document,
as the site sends it). Start the program
on it with `build/bin/skillwright --appdir OUT_DIR`.

The output depends only on the arguments (and, for the training end, on the time of the run).
"""

import argparse
import datetime
import os
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

# Skill points at levels 0..5 for rank 1.
LEVEL_POINTS = [0, 250, 1415, 8000, 45255, 256000]
FIRST_NAMES = ["Aren", "Brisa", "Cato", "Dara", "Elko", "Fenna", "Garo", "Hesta", "Ivo", "Jessa",
               "Kiro", "Lenna", "Moro", "Nira", "Oska", "Pello", "Quira", "Rasko", "Sela", "Tarn"]
ATTRIBUTES = {"intelligence": 9, "memory": 8, "charisma": 6, "perception": 10, "willpower": 8}
LAST_NAMES = ["Vale", "Korrin", "Ashdown", "Mirel", "Tavos", "Orlan", "Brekk", "Sunder", "Hale", "Ostrava"]


def read_skills(path):
    """(name, typeID, rank, category) of every skill whose name the sheet reader matches as it is."""
    skills = []
    for category in ET.parse(path).getroot().iter("skillCategory"):
        category_name = category.findtext("skillCategoryName", "")
        for skill in category.iter("skill"):
            name = skill.findtext("skillName", "")
            # Names with other characters ("Auto-Targeting Missiles") are cleaned before the lookup.
            if not name or not all(ch.isalnum() or ch == " " for ch in name):
                continue
            skills.append((name, int(skill.findtext("typeID", "0")), int(skill.findtext("rank", "1")),
                           category_name, skill.findtext("primaryAttribute", ""),
                           skill.findtext("secondaryAttribute", "")))
    return skills


def character_names(count):
    names = []
    for i in range(count):
        first = FIRST_NAMES[i % len(FIRST_NAMES)]
        last = LAST_NAMES[(i // len(FIRST_NAMES)) % len(LAST_NAMES)]
        suffix = "" if i < len(FIRST_NAMES) * len(LAST_NAMES) else " %d" % i
        names.append("%s %s%s" % (first, last, suffix))
    return names


def sheet_xml(name, character_id, known, training):
    groups = {}
    for (skill_name, type_id, rank, category, _, _), level in known:
        groups.setdefault(category, []).append((skill_name, type_id, rank, level))
    out = ['<?xml version="1.0" encoding="ISO-8859-1"?>', "<charactersheet>", "  <characters>",
           '    <character characterID="%d" name=%s timeLeftInCache="3599000">' % (character_id, quoteattr(name)),
           "      <race>Minmatar</race>", "      <bloodline>Brutor</bloodline>", "      <gender>Female</gender>",
           "      <corporationName>Scale Test Corporation</corporationName>",
           "      <balance>%d.00</balance>" % (1000000 + character_id % 1000 * 12345),
           '      <attributeEnhancers timeLeftInCache="3599000">', "      </attributeEnhancers>",
           "      <attributes>"]
    out += ["        <%s>%d</%s>" % (a, v, a) for a, v in ATTRIBUTES.items()]
    out.append("      </attributes>")
    out += training_block(character_id, training)
    out.append("      <skills>")
    for group_id, (category, members) in enumerate(sorted(groups.items()), start=255):
        out.append('        <skillGroup groupName=%s groupID="%d">' % (quoteattr(category), group_id))
        for skill_name, type_id, rank, level in members:
            out += ['          <skill typeName=%s typeID="%d">' % (quoteattr(skill_name), type_id),
                    "            <groupID>%d</groupID>" % group_id, "            <flag>7</flag>",
                    "            <rank>%d</rank>" % rank,
                    "            <skillpoints>%d</skillpoints>" % (LEVEL_POINTS[level] * rank),
                    "            <level>%d</level>" % level, "          </skill>"]
        out.append("        </skillGroup>")
    out += ["      </skills>", "    </character>", "  </characters>", "</charactersheet>", ""]
    return "\n".join(out)


def training_block(character_id, training):
    (skill_name, type_id, rank, _, _, _), to_level, start, end = training
    stamp = "%d/%m/%Y %H:%M:%S"
    return ["      <skillTraining>",
            '        <skill typeID="%d" trainingStartTime="%s" trainingEndTime="%s">'
            % (type_id, start.strftime(stamp), end.strftime(stamp)),
            "          <characterID>%d</characterID>" % character_id,
            "          <startSP>%d</startSP>" % (LEVEL_POINTS[to_level - 1] * rank),
            "          <destinationSP>%d</destinationSP>" % (LEVEL_POINTS[to_level] * rank),
            "          <trainingToLevel>%d</trainingToLevel>" % to_level, "        </skill>",
            "      </skillTraining>"]


def training_xml(name, character_id, training):
    out = ['<?xml version="1.0" encoding="ISO-8859-1"?>', "<charactersheet>", "  <characters>",
           '    <character characterID="%d" name=%s timeLeftInCache="899000">' % (character_id, quoteattr(name))]
    out += training_block(character_id, training)
    out += ["    </character>", "  </characters>", "</charactersheet>", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--characters", type=int, default=50)
    parser.add_argument("--skills", type=int, default=120, help="known skills per character")
    parser.add_argument("--queue", type=int, default=100, help="queue steps per character")
    parser.add_argument("--accounts", type=int, default=1)
    parser.add_argument("--skills-xml", default=os.path.join(os.path.dirname(__file__), "..", "data", "skills.xml"))
    parser.add_argument("--training-left", type=int, default=4 * 3600 + 17 * 60)
    args = parser.parse_args()

    skills = read_skills(args.skills_xml)
    queue_skills = (args.queue + 4) // 5
    if args.skills + queue_skills > len(skills):
        sys.exit("only %d usable skills in %s" % (len(skills), args.skills_xml))
    os.makedirs(os.path.join(args.out, "XML"), exist_ok=True)
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)

    names = character_names(args.characters)
    accounts = [[] for _ in range(max(1, args.accounts))]
    settings = ["[accounts]"]
    for a in range(len(accounts)):
        settings.append("scale%d=1,0," % (a + 1))
    sections = []
    for i, name in enumerate(names):
        character_id = 91000000 + i
        accounts[i % len(accounts)].append(name)
        # Each character knows its own slice of the database, so the sheets differ.
        offset = (i * 7) % len(skills)
        ordered = skills[offset:] + skills[:offset]
        known = [(s, 1 + (j + i) % 4) for j, s in enumerate(ordered[:args.skills])]
        planned = ordered[args.skills:args.skills + queue_skills]
        # The first known skill below level 5 trains to its next level, at most half-way done, so the
        # live points stay between the level's points and the target's.
        trained, level = next(((s, l) for s, l in known if l < 5), known[0])
        span = (LEVEL_POINTS[level + 1] - LEVEL_POINTS[level]) * trained[2]
        per_minute = ATTRIBUTES.get(trained[4], 0) + ATTRIBUTES.get(trained[5], 0) / 2
        left = args.training_left if per_minute <= 0 else min(args.training_left, int(span / per_minute * 60 / 2))
        training = (trained, level + 1, now - datetime.timedelta(hours=2), now + datetime.timedelta(seconds=left))
        with open(os.path.join(args.out, "XML", "%d.xml" % character_id), "w", encoding="iso-8859-1") as f:
            f.write(sheet_xml(name, character_id, known, training))
        with open(os.path.join(args.out, "XML", "%d.training.xml" % character_id), "w", encoding="iso-8859-1") as f:
            f.write(training_xml(name, character_id, training))
        sections += ["[character.%s]" % name, "ID=%d" % character_id]
        sections.append("[skillqueue.%s]" % name)
        step = 0
        for skill in planned:
            for level in range(5):
                if step == args.queue:
                    break
                step += 1
                sections.append("%d#%s=%d-%d" % (step, skill[0], level, level + 1))
    for a, members in enumerate(accounts):
        settings += ["[account.scale%d]" % (a + 1), "characters=" + "#".join(members)]
    with open(os.path.join(args.out, "settings.dat"), "w", encoding="utf-8") as f:
        f.write("\n".join(settings + sections) + "\n")
    print("%s: %d characters, %d skills and %d queue steps each" % (args.out, len(names), args.skills, args.queue))


if __name__ == "__main__":
    main()
