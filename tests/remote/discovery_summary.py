# Reads mosquitto_sub lines "<retain> <topic> <payload>" of Home Assistant discovery configs,
# parses each payload as JSON and prints one line per entity (the last config of each topic):
#   <component> <object> <device_class> <unit> <state_class> <command topic> <part> <range>
# or "<component> <object> removed", where <part> is the part whose availability the entity
# follows besides the program ("site", "loadpoint" or "-") and <range> a number's "min-max".
# A config that is no JSON object, or lacks what every entity needs, prints "BAD <topic> <why>".
import json
import sys

base = sys.argv[2]
last = {}
for line in open(sys.argv[1], encoding="utf-8"):
    parts = line.rstrip("\n").split(" ", 2)
    if len(parts) == 3 and parts[1].startswith("homeassistant/") and parts[1].endswith("/config"):
        last[parts[1]] = parts[2]

for topic, payload in sorted(last.items()):
    _, component, node, obj, _ = topic.split("/")
    if payload == "":
        print(component, obj, "removed")
        continue
    try:
        c = json.loads(payload)
    except ValueError as e:
        print("BAD", topic, "no JSON:", e)
        continue
    device = c.get("device", {})
    problems = []
    if device.get("name") != "Pellumo": problems.append("device name")
    if not device.get("model") or not device.get("sw_version"): problems.append("model/version")
    topics = [a.get("topic") for a in c.get("availability", [])]
    if not topics or topics[0] != base + "/status" or len(topics) > 2: problems.append("availability")
    if c.get("availability_mode") != "all": problems.append("availability_mode")
    if not c.get("unique_id", "").startswith(node + "_"): problems.append("unique_id")
    if not c.get("state_topic", "").startswith(base + "/"): problems.append("state_topic")
    if not c.get("name"): problems.append("name")
    if problems:
        print("BAD", topic, ",".join(problems))
        continue
    part = topics[1][len(base) + 1:].split("/")[0] if len(topics) == 2 else "-"
    limits = "%s-%s" % (c["min"], c["max"]) if "min" in c else "-"
    print(component, obj, c.get("device_class", "-"), c.get("unit_of_measurement", "-"),
          c.get("state_class", "-"), c.get("command_topic", "-"), part, limits)
