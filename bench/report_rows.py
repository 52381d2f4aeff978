#!/usr/bin/python3
"""Deterministic report rows for the benchmarks.

  report_rows.py sql FIRST_ID COUNT   INSERT statements for the zhoubao table
                                      (valid for both SQLite and MariaDB)
  report_rows.py tsv COUNT            a 9-column UTF-8 TSV with a title line

The texts mix Chinese and ASCII and vary in length like real weekly reports.
"""
import random
import sys

PEOPLE = ["张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄涛", "周杰", "吴婷",
          "admin", "j.smith", "li.wei", "ops-team"]
PROJECTS = ["ERP 系统升级", "财务报表迁移", "OA 办公平台", "仓库扫码枪更换", "官网改版 v2.3",
            "VPN gateway renewal", "Printer fleet audit", "数据库备份策略", "CRM 客户导入",
            "邮件服务器迁移到新机房", "Backup job #42 failing", "门禁系统对接人事档案"]
METHODS = ["已远程处理，重启服务后恢复正常。", "更换硬盘并重装系统；数据已从备份恢复。",
           "Patched to 10.4.31, verified login and reports.", "联系厂商工程师上门，预计下周二完成。",
           "调整防火墙规则 (port 443/8443)，用户确认可以访问。", "Rolled back config; root cause under review.",
           "整理需求文档，与业务部门确认字段口径，输出第一版原型。", ""]
PLANS = ["下周继续跟进", "观察三天，无异常则关闭", "Schedule maintenance window", "编写操作手册并培训",
         "", "等待采购审批"]
KINDS = ["硬件", "软件", "网络", "账号权限", "Hardware", "Software", "其他"]


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def row(rng, index):
    day = 1 + index % 28
    month = 1 + (index // 28) % 12
    year = 2020 + (index // 336) % 7
    stamp = f"{year:04d}-{month:02d}-{day:02d} {rng.randrange(8, 19):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}"
    project = rng.choice(PROJECTS)
    if rng.random() < 0.3:
        project += f"（第{rng.randrange(1, 9)}期）"
    hours = f"{rng.randrange(1, 40) / 2:g}"
    return {
        "sdate": stamp,
        "sfabr": rng.choice(PEOPLE),
        "xiangmmc": project,
        "jiesr": rng.choice(PEOPLE),
        "chulfs": rng.choice(METHODS),
        "houxjh": rng.choice(PLANS),
        "haos": hours,
        "wentigl": rng.choice(KINDS),
        "sfgd": rng.randrange(2),
        "sfwc": rng.randrange(2),
    }


def emit_sql(first_id, count):
    rng = random.Random(first_id)
    out = sys.stdout
    batch = 500
    for start in range(0, count, batch):
        values = []
        for i in range(start, min(start + batch, count)):
            r = row(rng, first_id + i)
            texts = ",".join(quote(r[k]) for k in ("sdate", "sfabr", "xiangmmc", "jiesr", "chulfs", "houxjh",
                                                     "haos", "wentigl"))
            values.append(f"({first_id + i},{texts},{r['sfgd']},{r['sfwc']})")
        out.write("INSERT INTO zhoubao (id,sdate,sfabr,xiangmmc,jiesr,chulfs,houxjh,haos,wentigl,sfgd,sfwc) VALUES\n")
        out.write(",\n".join(values))
        out.write(";\n")


def emit_tsv(count):
    rng = random.Random(7)
    out = sys.stdout
    out.write("序号\t日期\t发布人\t项目名称\t经手人\t处理方式\t后续计划\t耗时\t问题归类\n")
    for i in range(count):
        r = row(rng, i)
        fields = [str(i + 1), r["sdate"][:10], r["sfabr"], r["xiangmmc"], r["jiesr"], r["chulfs"], r["houxjh"],
                  r["haos"], r["wentigl"]]
        out.write("\t".join(fields) + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "sql":
        emit_sql(int(sys.argv[2]), int(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "tsv":
        emit_tsv(int(sys.argv[2]))
    else:
        sys.exit(__doc__)
