# Reads mosquitto_sub lines "<retain> <topic> <payload>" of Home Assistant discovery configs,
# parses each payload as JSON and prints one line per entity (the last config of each topic):
#   <component> <object> <device_class> <unit> <state_class> <command topic>   or   ... removed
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
    if c.get("availability_topic") != base + "/status": problems.append("availability")
    if not c.get("unique_id", "").startswith(node + "_"): problems.append("unique_id")
    if not c.get("state_topic", "").startswith(base + "/"): problems.append("state_topic")
    if not c.get("name"): problems.append("name")
    if problems:
        print("BAD", topic, ",".join(problems))
        continue
    print(component, obj, c.get("device_class", "-"), c.get("unit_of_measurement", "-"),
          c.get("state_class", "-"), c.get("command_topic", "-"), device["sw_version"])
