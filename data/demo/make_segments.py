#!/usr/bin/env python3
"""Regenerate segments.csv, the demo mobile segments, from regions.txt.

Usage: make_segments.py [--full] [OUTPUT]   (default: segments.csv next to this script)

--full writes the real-size table that tests and benchmarks of scale use
instead of the small demo one: 450,000 segments, about as many as every
installation carries, nine in ten of all segments of the carrier prefixes.

The output is fully determined by regions.txt and the tables below: the
pseudo-random choices come from SHA-256 of a fixed seed and a counter, so
every Python 3 version writes the same bytes. The segments are made up;
only their carrier prefixes follow the real allocation.
"""

import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REGIONS = os.path.join(HERE, "regions.txt")

SEPARATOR = "**** *************"
END_MARKER = "**** 手机号段********"

SEED = b"vornix-demo-segments-1"
TOTAL = 4000            # segments spread over the cities (whole-province rows come on top)
MIN_PER_PROVINCE = 30

FULL_SEED = b"vornix-full-segments-1"
FULL_TOTAL = 450000     # every row, whole-province rows included
FULL_RUN = 10           # the full table is dealt out in runs of ten neighbouring segments
FULL_WHOLE_PROVINCE = 100  # one run in this many of a province stands for the whole province

# Three-digit prefixes per carrier, as in the demo pas.dt.
CARRIERS = [
    ("mobile", 55, ["134", "135", "136", "137", "138", "139", "147", "150", "151",
                    "152", "157", "158", "159", "172", "178", "182", "183", "184",
                    "187", "188", "195", "197", "198"]),
    ("unicom", 23, ["130", "131", "132", "145", "155", "156", "166", "167", "171",
                    "175", "176", "185", "186", "196"]),
    ("telecom", 22, ["133", "149", "153", "173", "174", "177", "180", "181", "189",
                     "190", "191", "193", "199"]),
]

# Resident population in millions (rounded), to weight the provinces.
POPULATION = {
    "北京": 21.9, "天津": 13.9, "河北": 74.6, "山西": 34.9, "内蒙古": 24.0,
    "辽宁": 42.6, "吉林": 24.1, "黑龙江": 31.9, "上海": 24.9, "江苏": 84.7,
    "浙江": 64.6, "安徽": 61.0, "福建": 41.5, "江西": 45.2, "山东": 101.5,
    "河南": 99.4, "湖北": 57.8, "湖南": 66.4, "广东": 126.0, "广西": 50.1,
    "海南": 10.1, "重庆": 32.1, "四川": 83.7, "贵州": 38.6, "云南": 47.2,
    "西藏": 3.6, "陕西": 39.5, "甘肃": 25.0, "青海": 5.9, "宁夏": 7.2,
    "新疆": 25.9,
}

# Weight of a city inside its province; a city not named here weighs 2,
# the first city of a province (its capital) weighs 6.
CITY_WEIGHT = {
    "深圳": 8, "东莞": 4, "佛山": 4, "苏州": 5, "无锡": 3, "宁波": 4, "温州": 3,
    "青岛": 4, "烟台": 3, "潍坊": 3, "临沂": 3, "大连": 4, "厦门": 3, "泉州": 3,
    "唐山": 3, "保定": 3, "南阳": 3, "洛阳": 3, "宜昌": 3, "襄阳": 3, "赣州": 3,
    "徐州": 3, "南通": 3, "绵阳": 3, "南充": 3, "遵义": 3, "桂林": 3, "柳州": 3,
    "包头": 3, "三亚": 3, "曲靖": 3,
    "三沙": 0.2, "神农架": 0.3, "阿里": 1, "果洛": 1, "黄南": 1, "阿拉善盟": 1,
    "大兴安岭": 1,
    # The picker finds a city's segments by "city contains the name", so a
    # city whose name contains a province name (青海's 海南州 contains 海南)
    # would show up under that province; it gets no segments.
    "海南州": 0,
}

# Rows that stand for a whole province (empty city), fixed so that the demo
# always has a few of them.
WHOLE_PROVINCE = [
    ("西藏", "1398900"), ("西藏", "1898900"), ("青海", "1399700"),
    ("宁夏", "1309500"), ("新疆", "1869900"), ("海南", "1338980"),
    ("内蒙古", "1514700"), ("甘肃", "1779300"),
]


class Rng:
    """Counter-mode SHA-256: the same numbers on every Python version."""

    def __init__(self, seed):
        self.seed = seed
        self.counter = 0

    def below(self, n):
        self.counter += 1
        digest = hashlib.sha256(self.seed + self.counter.to_bytes(8, "big")).digest()
        return int.from_bytes(digest[:8], "big") % n

    def weighted(self, weights):
        total = sum(weights)
        pick = self.below(total)
        for index, weight in enumerate(weights):
            if pick < weight:
                return index
            pick -= weight
        raise AssertionError("unreachable")


def read_regions(path):
    """Provinces in file order, each with its distinct cities in file order."""
    provinces = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for line in lines[1:]:
        if not line or line == SEPARATOR:
            continue
        if line == END_MARKER:
            break
        code, _, rest = line.partition(" ")
        province, _, city = rest.partition("-")
        if not (code and province and city):
            continue
        cities = provinces.setdefault(province, [])
        if city not in cities:
            cities.append(city)
    return provinces


def share_out(total, weights, minimum):
    """Split total by weights (largest remainder), every positive weight
    getting at least minimum."""
    whole = sum(weights)
    exact = [total * w / whole for w in weights]
    counts = [max(minimum, int(x)) if w > 0 else 0 for x, w in zip(exact, weights)]
    order = sorted(range(len(weights)), key=lambda i: (-(exact[i] - int(exact[i])), i))
    left = total - sum(counts)
    for i in order:
        if left <= 0:
            break
        if weights[i] > 0:
            counts[i] += 1
            left -= 1
    return counts


def city_weights(cities):
    return [6 if i == 0 else CITY_WEIGHT.get(c, 2) for i, c in enumerate(cities)]


def demo_segments(provinces):
    """segment -> (province, city): runs of one to six neighbours per city,
    TOTAL over the cities plus the fixed whole-province rows."""
    for province, _ in WHOLE_PROVINCE:
        if province not in provinces:
            sys.exit("unknown province " + province)
    rng = Rng(SEED)
    used = {}
    for province, segment in WHOLE_PROVINCE:
        used[segment] = (province, "")

    names = list(provinces)
    per_province = share_out(TOTAL - MIN_PER_PROVINCE * len(names),
                             [POPULATION[p] for p in names], 0)
    for province, extra in zip(names, per_province):
        cities = provinces[province]
        counts = share_out(MIN_PER_PROVINCE + extra, city_weights(cities), 1)
        for city, count in zip(cities, counts):
            made = 0
            while made < count:
                # Real allocations come in runs of neighbouring segments.
                _, _, prefixes = CARRIERS[rng.weighted([w for _, w, _ in CARRIERS])]
                prefix = prefixes[rng.below(len(prefixes))]
                start = rng.below(10000)
                run = 1 + rng.below(6)
                for block in range(start, min(start + run, 10000)):
                    segment = "%s%04d" % (prefix, block)
                    if made == count or segment in used:
                        break
                    used[segment] = (province, city)
                    made += 1
    return used


def full_segments(provinces):
    """segment -> (province, city): FULL_TOTAL segments in runs of FULL_RUN,
    the runs drawn from every segment of the carrier prefixes and dealt out
    by population and city weight; about one run in FULL_WHOLE_PROVINCE of
    each province has an empty city."""
    rng = Rng(FULL_SEED)
    prefixes = sorted(p for _, _, carrier in CARRIERS for p in carrier)
    runs = [(prefix, start) for prefix in prefixes for start in range(0, 10000, FULL_RUN)]
    for i in range(len(runs) - 1, 0, -1):  # Fisher-Yates
        j = rng.below(i + 1)
        runs[i], runs[j] = runs[j], runs[i]

    names = list(provinces)
    regions = []
    for province, count in zip(names, share_out(FULL_TOTAL // FULL_RUN,
                                                [POPULATION[p] for p in names], 1)):
        whole = max(1, round(count / FULL_WHOLE_PROVINCE))
        cities = provinces[province]
        regions += [(province, "")] * whole
        for city, n in zip(cities, share_out(count - whole, city_weights(cities), 1)):
            regions += [(province, city)] * n

    used = {}
    for (prefix, start), region in zip(runs, regions):
        for block in range(start, start + FULL_RUN):
            used["%s%04d" % (prefix, block)] = region
    return used


def main():
    args = sys.argv[1:]
    full = "--full" in args
    args = [a for a in args if a != "--full"]
    out_path = args[0] if args else os.path.join(HERE, "segments.csv")
    provinces = read_regions(REGIONS)
    missing = set(POPULATION) ^ set(provinces)
    if missing:
        sys.exit("province names differ from regions.txt: " + " ".join(sorted(missing)))
    used = full_segments(provinces) if full else demo_segments(provinces)

    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("province,city,number\n")
        for segment in sorted(used):
            province, city = used[segment]
            f.write("%s,%s,%s\n" % (province, city, segment))

if __name__ == "__main__":
    main()
